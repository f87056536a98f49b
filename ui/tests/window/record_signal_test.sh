#!/usr/bin/env bash
# A quit signal while recording (a logout, a shutdown, a kill): the program
# ends within ten seconds, and the take it was recording is finished and kept,
# saved as a WAV file in the Recovered folder of the user's files (never among
# the settings) holding every frame it had recorded, in order; the next start
# tells so, as after a crash. Once with SIGTERM, once with SIGINT while the
# program runs with SIGINT ignored, as a program started in the background of
# a shell does, and with a project holding unsaved changes. A standard error
# nobody reads (its reader gone, or a full pipe) changes nothing of that end;
# a take that cannot be saved stays for the next start, and the program says
# so in its log and its exit status.
#   record_signal_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init record_signal pacat

wt_seed_config "$work/config"
mkdir -p "$work/tmp"
recovered="$work/data/quillet/Recovered"
# Where a take lives while it is recorded: beside Recovered, where a boot
# leaves it.
takes="$work/data/quillet/takes"

# A stereo signal at 48 kHz whose every frame tells its number (the low 22 bits
# plus one over 2^23 on the left, the next 22 bits plus one over -2^23 on the
# right), into the sink that feeds the microphone, for as long as the test runs.
cat >"$work/counted.py" <<'PY'
import struct, sys
out = sys.stdout.buffer
n = 0
block = 4800
try:
    while True:
        samples = []
        for i in range(n, n + block):
            samples.append(((i & 0x3FFFFF) + 1) / 8388608.0)
            samples.append(-(((i >> 22) & 0x3FFFFF) + 1) / 8388608.0)
        out.write(struct.pack("<%df" % len(samples), *samples))
        n += block
except BrokenPipeError:
    pass
PY
python3 "$work/counted.py" |
  pacat --raw -d q_mic_feed --format=float32le --rate=48000 --channels=2 >/dev/null 2>&1 &
feed_pid=$!
stop_feed() { kill "$feed_pid" 2>/dev/null || true; }
trap 'stop_feed; wt_cleanup' EXIT

# Checks a recovered take: a float WAV at 48 kHz in stereo whose data begins
# with the bytes of the take as it was when the signal was sent and goes on
# beyond them; from the first frame of the signal on, every frame is the next
# number or silence (the feed paused): nothing recorded was lost.
check_wav() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
wav = open(sys.argv[1], "rb").read()
before = open(sys.argv[2], "rb").read()
assert wav[:4] == b"RIFF" and wav[8:12] == b"WAVE", "no WAV file"
at, fmt, data = 12, None, None
while at + 8 <= len(wav):
    kind, size = wav[at:at + 4], struct.unpack("<I", wav[at + 4:at + 8])[0]
    if kind == b"fmt ":
        fmt = struct.unpack("<HHI", wav[at + 8:at + 16])
    if kind == b"data":
        data = wav[at + 8:at + 8 + size]
        break
    at += 8 + size + (size & 1)
assert fmt == (3, 2, 48000), "format %r" % (fmt,)
whole = len(before) // 8 * 8
assert len(data) >= whole, "the WAV holds %d frames, the take had %d" % (len(data) // 8, whole // 8)
assert data[:whole] == before[:whole], "the WAV does not hold what the take held"
samples = struct.unpack("<%df" % (len(data) // 4), data)
last, counted = None, 0
for f in range(len(samples) // 2):
    left, right = samples[2 * f], samples[2 * f + 1]
    if left == 0.0 and right == 0.0:
        continue
    low, high = left * 8388608.0, -right * 8388608.0
    assert low == int(low) and high == int(high) and low >= 1 and high >= 1, \
        "frame %d is no frame of the signal" % f
    n = ((int(high) - 1) << 22) | (int(low) - 1)
    assert last is None or n == last + 1, "frame %d: %d after %s" % (f, n, last)
    last, counted = n, counted + 1
assert counted > 48000, "only %d frames of the signal" % counted
print("%d frames, %d of the signal" % (len(data) // 8, counted))
PY
}

wavs_in_recovered() { { find "$recovered" -maxdepth 1 -name '*.wav' 2>/dev/null || true; } | wc -l; }

# Records until the take holds two seconds, runs $before_signal when set,
# sends the signals (one kill each, back to back), and expects the program gone
# within ten seconds (status 0: it ended in order) with the take saved as one
# more WAV file. With $take_left set, the take cannot be saved: status 3, the
# take where it was, and the log saying so.
record_then_signal() {
  local signals="$*" take="" _ wavs_before s
  local signal=${signals// /, SIG}
  wavs_before=$(wavs_in_recovered)
  wt_menu_titles
  # R records; pressed again should the frame have missed it.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$win_id" 2>/dev/null || true
    xdotool key --window "$win_id" r
    for _ in $(seq 40); do
      take=$({ find "$takes" -maxdepth 1 -name '*.take-48000-2.sf32' 2>/dev/null || true; } |
        head -n 1)
      [ -n "$take" ] && break 2
      sleep 0.25
    done
  done
  [ -n "$take" ] || fail "R started no recording"
  for _ in $(seq 240); do
    [ "$(stat -c %s "$take")" -ge $((2 * 48000 * 8)) ] && break
    sleep 0.25
  done
  [ "$(stat -c %s "$take")" -ge $((2 * 48000 * 8)) ] || fail "the take did not grow"
  cp "$take" "$work/take_before.raw"
  [ -z "${before_signal:-}" ] || $before_signal
  for s in "$@"; do kill "-$s" "$app_pid"; done
  local waited=0
  while kill -0 "$app_pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "SIG$signal did not end the program within 10 s"
  fi
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  if [ -n "${take_left:-}" ]; then
    [ "$status" = 3 ] || fail "exit status $status after SIG$signal with a take left (3 expected)"
    [ -e "$take" ] || fail "the take that could not be saved is gone"
    grep -qF "the take $(basename "$take") stays in $takes for the next start" "$work/app.log" ||
      fail "the log does not say where the take stays"
    return 0
  fi
  [ "$status" = 0 ] || fail "exit status $status after SIG$signal"
  [ ! -e "$take" ] || fail "the take stayed in the takes folder"
  [ "$(wavs_in_recovered)" = $((wavs_before + 1)) ] ||
    fail "no WAV file for the take: $(ls -R "$work/data" 2>&1)"
  local wav
  wav=$(ls -t "$recovered"/*.wav | head -n 1)
  check_wav "$wav" "$work/take_before.raw" || fail "the WAV file after SIG$signal is wrong"
  [ ! -e "$work/config/quillet/Recovered" ] || fail "a take went among the settings"
}

wt_start_xvfb
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
record_then_signal TERM

# The next start tells what became of the take, as after a crash.
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
wt_wait_log "Takes recovered from an earlier run: 1, saved as WAV files in $recovered" ||
  fail "the start did not tell of the recovered take"
# A shell's background program has SIGINT ignored: the signal must still end it.
record_then_signal INT
[ "$(cat "$work/config/quillet/language.txt")" = en ] || fail "the preferences moved"

# The end of a session sends SIGTERM, SIGCONT and SIGHUP at once: one request,
# not a second signal that would end the program before the take is saved.
# SIGHUP at its default, as a session's programs have it, whoever started the
# test (a program started with it ignored is left running by a hang-up).
TMPDIR="$work/tmp" wt_start_app env --default-signal=HUP "$quillet"
wt_wait_window
record_then_signal TERM CONT HUP
# A terminal closed: SIGHUP alone.
TMPDIR="$work/tmp" wt_start_app env --default-signal=HUP "$quillet"
wt_wait_window
record_then_signal HUP

# Standard error a pipe whose reader goes while the program records (a
# terminal closed under `quillet 2>&1 | tee log`): a hang-up still ends the
# program in order, never by SIGPIPE.
reader_goes() {
  rm "$work/reading"
  local _
  for _ in $(seq 100); do
    [ -e "$work/reading.gone" ] && return 0
    sleep 0.1
  done
  fail "the reader of standard error did not go"
}
: >"$work/reading"
TMPDIR="$work/tmp" wt_start_app python3 "$here/stderr_pipe.py" gone "$work/reading" \
  "$work/app.log" -- "$quillet"
wt_wait_window
before_signal=reader_goes record_then_signal HUP
# Standard error a full pipe that is never read: the end is not held up.
TMPDIR="$work/tmp" wt_start_app python3 "$here/stderr_pipe.py" full "$work/app.log" -- "$quillet"
wt_wait_window
record_then_signal HUP

# No room for the take: "Recovered" is a file. The take stays, and the next
# start, with room again, saves it.
leftover_wavs=$(wavs_in_recovered)
mv "$recovered" "$work/recovered_aside"
: >"$recovered"
TMPDIR="$work/tmp" wt_start_app env --default-signal=HUP "$quillet"
wt_wait_window
take_left=1 record_then_signal HUP
rm "$recovered"
mv "$work/recovered_aside" "$recovered"
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
wt_wait_log "Takes recovered from an earlier run: 1, saved as WAV files in $recovered" ||
  fail "the next start did not save the take left behind"
[ "$(wavs_in_recovered)" = $((leftover_wavs + 1)) ] || fail "no WAV file for the take left behind"
wt_stop_app
echo "record signal test passed"
