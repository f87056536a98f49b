#!/usr/bin/env bash
# Stopping a take never waits for the disk. Every sync of the take waits 6 s,
# as on a slow disk (a USB stick, a network home): R ends the take, and the
# status line says "Recording finished", drawn on the screen, while the take's
# last sync still waits. Once that sync has ended the take is on the disk,
# every frame of the signal played into the microphone in order, as many as
# the status line said.
#   record_stop_sync_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init record_stop_sync pacat

wt_seed_config "$work/config"
mkdir -p "$work/tmp"
takes="$work/data/quillet/takes"
# 48 kHz stereo float: bytes a second of the take.
second=$((48000 * 8))
export QUILLET_SIMULATED_SYNC_WAIT_MS=6000
# What the program logs when a take's last sync has ended.
synced_text="frames on the disk"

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

take_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
count_in_log() { grep -cF -- "$1" "$work/app.log" || true; }

# Red pixels in the status line (the left half of the window's bottom 28 px;
# the right half holds the red Tour button) of the last shot: the activity dot
# is red while a take runs.
status_red() { wt_status_red $((win_w / 2)); }
recording_drawn() { [ "$(status_red)" -gt 0 ]; }
finished_drawn() { [ "$(status_red)" = 0 ]; }

# R records a take; pressed again should the frame have missed it. Waits
# until the take holds 3 s (a sync began at 2 s and waits) and the status bar
# shows it running. Sets $take.
record_a_take() {
  local _
  take=""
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
    [ "$(take_size "$take")" -ge $((3 * second)) ] && break
    sleep 0.25
  done
  [ "$(take_size "$take")" -ge $((3 * second)) ] || fail "the take did not grow to 3 s"
  wt_until "the status bar does not show the take running" recording_drawn
}

# R stops the running take: "Recording finished" is logged, and then drawn
# (the red dot gone), while its last sync still waits.
stop_the_take() {
  [ "$(count_in_log "$synced_text")" = 0 ] || fail "a take's last sync ended before the stop"
  xdotool windowfocus --sync "$win_id" 2>/dev/null || true
  xdotool key --window "$win_id" r
  wt_wait_log "Recording finished (" || fail "R did not end the take"
  [ "$(count_in_log "$synced_text")" = 0 ] ||
    fail "the take's last sync had ended before the status line said the take was finished"
  wt_until "the status bar still shows the take running" finished_drawn
  [ "$(count_in_log "$synced_text")" = 0 ] ||
    fail "the window showed the take finished only after its last sync had ended"
  echo "the take finished on the screen while its last sync waited"
}

# The take's file holds every frame of the signal from its first on, in order
# (silence only where the feed paused), $1 frames in all.
check_take() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
frames = int(sys.argv[2])
assert len(data) == frames * 8, "the file holds %d bytes, %d frames were on the disk" % (len(data), frames)
samples = struct.unpack("<%df" % (len(data) // 4), data)
last, counted = None, 0
for f in range(frames):
    left, right = samples[2 * f], samples[2 * f + 1]
    if left == 0.0 and right == 0.0:
        continue
    low, high = left * 8388608.0, -right * 8388608.0
    assert low == int(low) and high == int(high) and low >= 1 and high >= 1, \
        "frame %d is no frame of the signal" % f
    n = ((int(high) - 1) << 22) | (int(low) - 1)
    assert last is None or n == last + 1, "frame %d: %d after %s" % (f, n, last)
    last, counted = n, counted + 1
assert counted > 2 * 48000, "only %d frames of the signal" % counted
print("%d frames, %d of the signal" % (frames, counted))
PY
}

wt_start_xvfb
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
wt_menu_titles

record_a_take
stop_the_take
wt_wait_log "$synced_text" || fail "the take's last sync never ended"
line=$(grep -F "Recording finished (" "$work/app.log" | tail -n 1)
seconds=$(sed -n 's/.*Recording finished (\([0-9.]*\)s).*/\1/p' <<<"$line")
frames=$(grep -F "$synced_text" "$work/app.log" | tail -n 1 | sed -n 's/.*: \([0-9]*\) frames on the disk.*/\1/p')
[ -n "$seconds" ] && [ -n "$frames" ] || fail "no length in '$line' or no frames synced"
python3 -c "import sys; sys.exit(abs($frames / 48000 - $seconds) > 0.006)" ||
  fail "$frames frames on the disk, the status line said ${seconds}s"
check_take "$take" "$frames" || fail "the take on the disk is not whole"
wt_stop_app
echo "record stop sync test passed"
