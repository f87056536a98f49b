#!/usr/bin/env bash
# SIGTERM during a long export over an existing file: the program ends, the
# file it was replacing is byte for byte what it was, and nothing it wrote is
# left beside the file or in its temporary folder. Before that, the start-up
# deals with what an ended run left behind: it removes a sample file, saves a
# take as a WAV file in the Recovered folder of the user's files, and removes the
# temporary file of a save that its record names.
#   export_signal_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init export_signal sox cmp

wt_zenity_stand_in
wt_seed_config "$work/config"
mkdir -p "$work/tmp"
# Six minutes of audio (its export outlasts the signal), and the file the
# export will be asked to replace.
sox -n -r 48000 -c 1 -b 16 "$work/Long.wav" synth 360 sine 220 gain -12
sox -n -r 48000 -c 2 -b 16 "$work/mix.wav" synth 0.5 sine 880 gain -6
cp "$work/mix.wav" "$work/previous.wav"
# A sample file of a run that has ended (no process has this id and start).
sh -c 'exit 0' &
ended_pid=$!
wait "$ended_pid"
leftover="$work/tmp/.tmpAbC123.quillet-$ended_pid-1.sf32"
: >"$leftover"
# Its take: 4800 stereo frames of a ramp at 48 kHz.
take="$work/tmp/.tmpTaKe12.quillet-$ended_pid-1.take-48000-2.sf32"
python3 -c 'import struct, sys
sys.stdout.buffer.write(struct.pack("<9600f", *[i / 9600 for i in range(9600)]))' >"$take"
cp "$take" "$work/take.raw"
# And a save it had under way, with its record.
half_saved="$work/Song.$ended_pid-1-abcdef.quillet.tmp"
head -c 100000 /dev/zero >"$half_saved"
records="$work/config/quillet/saves in progress"
mkdir -p "$records"
printf 'QUILLET-SAVE-RECORD 1\n%s\0%s\0.quillet.tmp\0' "$work/Song.quillet" "$half_saved" \
  >"$records/$ended_pid-1-abcdef.save"

wt_start_xvfb
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
[ ! -e "$leftover" ] || fail "the start-up left an ended run's sample file"
[ ! -e "$take" ] || fail "the start-up left an ended run's take"
wavs=("$work/data/quillet/Recovered/"*.wav)
[ "${#wavs[@]}" = 1 ] && [ -f "${wavs[0]}" ] || fail "no recovered take: $(ls -R "$work/data")"
tail -c +59 "${wavs[0]}" | cmp -s - "$work/take.raw" || fail "the recovered take differs from the take"
[ ! -e "$half_saved" ] || fail "the start-up left the temporary file of a save cut short"
[ -z "$(ls -A "$records")" ] || fail "the save's record stayed: $(ls "$records")"

# Sends a key to the window until the stand-in file dialog has been asked.
calls() { [ -f "$work/dialog.log" ] && grep -c -- "--- call" "$work/dialog.log" || echo 0; }
press_for_dialog() {
  local before _ attempt
  before=$(calls)
  for attempt in 1 2 3; do
    xdotool windowfocus --sync "$win_id" 2>/dev/null || true
    xdotool key --window "$win_id" "$1"
    for _ in $(seq 40); do
      [ "$(calls)" != "$before" ] && return 0
      sleep 0.25
    done
  done
  fail "$1 opened no file dialog"
}

wt_zenity_answer "$work/Long.wav"
# Keys reach the program once it draws its window.
wt_menu_titles
press_for_dialog ctrl+i
wt_wait_log "Imported 'Long'" 480 || fail "the import did not finish"

wt_zenity_answer "$work/mix.wav"
press_for_dialog ctrl+e
# The export is under way once its temporary file is beside the target.
started=0
for _ in $(seq 600); do
  if compgen -G "$work/mix.*.wav.tmp" >/dev/null; then
    started=1
    break
  fi
  sleep 0.05
done
[ "$started" = 1 ] || fail "the export never started"

wt_stop_app
grep -qF "Exported" "$work/app.log" && fail "the export finished before the signal reached it"
cmp -s "$work/mix.wav" "$work/previous.wav" || fail "the file the export was replacing changed"
! compgen -G "$work/mix.*.tmp" >/dev/null || fail "a temporary export file was left: $(ls "$work")"
# (The sound library keeps a folder of its own there when no server answers.)
left=$(find "$work/tmp" -mindepth 1 -not -path "$work/tmp/pulse-*")
[ -z "$left" ] || fail "files left in the temporary folder: $left"
echo "export signal test passed"
