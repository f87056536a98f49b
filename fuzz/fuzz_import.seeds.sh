#!/usr/bin/env bash
# Seed corpus for fuzz_import: a few tenths of a second in each container the
# import takes, each prefixed with the byte that selects its extension.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 8000 -c 2 -b 16 "$work/src.wav" synth 0.2 sine 440 sine 660
ff() { ffmpeg -nostdin -loglevel error -y -i "$work/src.wav" "$@"; }
# The byte is extension + 9 × project rate: extension 0 wav, 1 mp3, 2 flac,
# 3 ogg, 4 m4a, 5 mkv, 6 caf, 7 aiff, 8 none; rate 0 8000 Hz (the source's),
# 1 44100 Hz, 2 48000 Hz (both convert).
seed() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$out/$3"; }
cp "$work/src.wav" "$work/a.wav"
ff -c:a adpcm_ima_wav "$work/ima.wav"
ff -c:a libmp3lame -b:a 32k "$work/a.mp3"
ff -c:a flac "$work/a.flac"
ff -c:a libvorbis -q:a 0 "$work/a.ogg"
ff -c:a aac -b:a 32k "$work/a.m4a"
ff -c:a alac "$work/alac.m4a"
ff -c:a pcm_s16le "$work/a.mkv"
sox "$work/src.wav" "$work/a.caf"
sox "$work/src.wav" -b 24 "$work/a.aiff"
seed 0 "$work/a.wav" wav
seed 18 "$work/ima.wav" ima
seed 10 "$work/a.mp3" mp3
seed 2 "$work/a.flac" flac
seed 21 "$work/a.ogg" ogg
seed 4 "$work/a.m4a" m4a
seed 13 "$work/alac.m4a" alac
seed 5 "$work/a.mkv" mkv
seed 6 "$work/a.caf" caf
seed 7 "$work/a.aiff" aiff
