#!/usr/bin/env bash
# A take during which the program was stopped (SIGSTOP) for 1.5 s, within what
# the sound server keeps of a recording stream's audio (2 s), and later for
# 3 s, longer than that: the server drops the rest of the second stop, and the
# line that ends the take says how much audio the input lost and about where,
# one place only (the first stop lost nothing). The same is told of a take
# ended by R at once after a stop of 3.5 s, and of one stopped 3.6 s at its
# very start.
#   record_loss_test.sh <quillet executable>
set -Eeuo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init record_loss
# Any command that ends the test says which, with the program's log.
trap 'fail "line $LINENO: \"$BASH_COMMAND\" ended with status $?"' ERR

wt_seed_config "$work/config"
mkdir -p "$work/tmp"
takes="$work/data/quillet/takes"
# 48 kHz stereo float: bytes a second of the take.
second=$((48000 * 8))

take_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
# Waits until the take's file holds at least $2 bytes.
wait_size() {
  local _
  for _ in $(seq 240); do
    [ "$(take_size "$1")" -ge "$2" ] && return 0
    sleep 0.25
  done
  echo "the take did not grow to $2 bytes (it holds $(take_size "$1"))"
  return 1
}

# Red pixels in the status bar (the window's bottom 28 px) of the last shot:
# a flagged status line is drawn in red, and so is the activity dot while a
# take runs or the status is flagged.
status_red() { wt_status_red; }
# While the take runs only the dot is red; once its end is flagged, the line too.
red_while_recording=0
only_the_dot_is_red() {
  red_while_recording=$(status_red)
  [ "$red_while_recording" -gt 0 ] && [ "$red_while_recording" -lt 400 ]
}
line_is_red() { [ "$(status_red)" -gt $((red_while_recording + 150)) ]; }

wt_start_xvfb
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
wt_menu_titles
take=""
# R records a new take (its file in $take); pressed again should the frame
# have missed it.
list_takes() { find "$takes" -maxdepth 1 -name '*.take-48000-2.sf32' 2>/dev/null || true; }
start_take() {
  local before starts found
  before=$(list_takes)
  starts=$(grep -cF "Recording from " "$work/app.log" || true)
  take=""
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$win_id" 2>/dev/null || true
    xdotool key --window "$win_id" r
    for _ in $(seq 40); do
      for found in $(list_takes); do
        grep -qxF "$found" <<<"$before" || take=$found
      done
      [ -n "$take" ] && [ "$(grep -cF "Recording from " "$work/app.log" || true)" -gt "$starts" ] &&
        break 2
      sleep 0.25
    done
  done
  [ -n "$take" ] || fail "R started no recording"
}
# R ends the take; $line is the line that tells how it ended.
end_take() {
  local ends
  ends=$(grep -cF "Recording finished (" "$work/app.log" || true)
  xdotool windowfocus --sync "$win_id" 2>/dev/null || true
  xdotool key --window "$win_id" r
  for _ in $(seq 240); do
    [ "$(grep -cF "Recording finished (" "$work/app.log" || true)" -gt "$ends" ] && break
    sleep 0.25
  done
  [ "$(grep -cF "Recording finished (" "$work/app.log" || true)" -gt "$ends" ] ||
    fail "R did not end the take"
  line=$(grep -F "Recording finished (" "$work/app.log" | tail -n 1)
  echo "$line"
}
# The line tells one loss of $2..$3 s, about $4..$5 s into the take.
tells_loss() {
  python3 - "$line" "$@" <<'PY' || fail "the end of the take does not tell the loss ($1): $line"
import re, sys
line, least, most, first, last = sys.argv[1], *map(float, sys.argv[3:])
m = re.search(r"\(([0-9.]+)s\)\. The input lost ([0-9.]+)s of audio, about ([0-9]+)s into the take\.",
              line)
assert m, "no loss of one place named after the finish"
lost, at = float(m.group(2)), int(m.group(3))
assert least <= lost <= most, "lost %.2f s" % lost
assert first <= at <= last, "the hole at %d s" % at
PY
  # On the screen too: the status line that tells the loss is flagged.
  wt_until "the status line telling the loss ($1) is not drawn flagged" line_is_red
  echo "red pixels in the status bar after the take: $(status_red)"
}
# Until the take runs on the screen: its red dot alone in the status bar.
take_is_drawn() {
  wt_until "the status bar does not show the take running (red dot only)" only_the_dot_is_red
  echo "red pixels in the status bar while recording: $red_while_recording"
}

start_take
# Past the take's start, where its input's pace is known.
wait_size "$take" $((3 * second)) || fail "the take did not grow to 3 s"
take_is_drawn

# The program stopped for $1 s; then the take grows by what the server kept
# and on, long enough for the input's pace to be known again.
stop_the_program() {
  kill -STOP "$app_pid"
  sleep "$1"
  kill -CONT "$app_pid"
  wait_size "$take" $(($(take_size "$take") + 2 * second)) &&
    wait_size "$take" $(($(take_size "$take") + 3 * second)) ||
    fail "the take stopped growing after a stop of $1 s"
}
# Within what the server keeps (2 s): nothing is lost.
stop_the_program 1.5
# Longer: the server drops the rest.
long_stop_at=$(($(take_size "$take") / second))
stop_the_program 3
echo "the 3 s stop began $long_stop_at s into the take"
end_take
# About a second of the 3 s stop; the server keeps 2 s of it, and the 1.5 s
# stop lost nothing. The hole follows what was recorded before the 3 s stop
# and what the server kept of it.
tells_loss "a stop of 3 s" 0.5 1.5 $((long_stop_at + 1)) $((long_stop_at + 4))

# Stopped for 3.5 s, and R at once after it: the loss is told all the same,
# though the take ends before the input's pace is known again.
start_take
wait_size "$take" $((3 * second)) || fail "the second take did not grow to 3 s"
take_is_drawn
stop_at=$(($(take_size "$take") / second))
kill -STOP "$app_pid"
sleep 3.5
kill -CONT "$app_pid"
end_take
echo "the 3.5 s stop began $stop_at s into the take, R right after it"
tells_loss "R at once after a stop" 1.0 2.0 $((stop_at + 1)) $((stop_at + 4))

# Stopped for 3.6 s at the very start of a take, as soon as a quarter second
# of it reached the disk: the loss is told as one later on would be.
start_take
wait_size "$take" $((second / 4)) || fail "the third take did not grow to a quarter second"
kill -STOP "$app_pid"
sleep 3.6
kill -CONT "$app_pid"
wait_size "$take" $(($(take_size "$take") + 2 * second)) &&
  wait_size "$take" $(($(take_size "$take") + 3 * second)) ||
  fail "the third take stopped growing after its stop"
take_is_drawn
end_take
echo "the 3.6 s stop began at the take's start"
tells_loss "a stop at the start" 1.1 2.1 1 4

wt_stop_app
echo "record loss test passed"
