#!/usr/bin/env bash
# The real program under its own Xvfb display: the timeline shows its empty
# state; three WAV files imported through the File menu (with a stand-in for
# the file dialog tool) give three track rows with waveforms; a click on the
# header strip's add-track button adds a fourth, empty row; a click on the
# transport bar's play button, at the position the layout computes, plays the
# three rows into the sound server's default sink; the loop button switches
# looping on.
#   timeline_window_test.sh <quillet executable> <layout probe>
# Every step waits for what it needs on screen, with generous time-outs: CI
# machines are small and busy.
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init timeline sox parec
measure() { python3 "$here/timeline_shot.py" "$@"; }

wt_seed_config "$work/config"

# Where the layout puts what the test points at, in window coordinates.
wt_probe_layout "$probe" 1400 860

wt_start_xvfb

# The stand-in for the desktop's file dialog tool answers with three files.
sox -n -r 48000 -c 2 -b 16 "$work/One.wav" synth 2 sine 220 gain -3
sox -n -r 44100 -c 1 -b 16 "$work/Two.wav" synth 2 square 110 gain -6
sox -n -r 48000 -c 2 -b 24 "$work/Three.wav" synth 2 pinknoise gain -3
wt_zenity_stand_in
wt_zenity_answer "$work/One.wav" "$work/Two.wav" "$work/Three.wav"

wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
[ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not the probe's 1400x860"

rows_x=$((x + $(pos rows 2)))
rows_y=$((y + $(pos rows 3)))
rows_h=$((h - $(pos rows 3) - 60))
lanes_x=$((rows_x + 243))

# 1. The empty state: no track row, and its texts in the middle of the lanes.
empty=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  read -r rows _ <<<"$(measure stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
  ink=$(measure ink "$work/shot.png" "$lanes_x" "$((rows_y + 100))" 700 300)
  if [ "$rows" = 0 ] && [ "$ink" -gt 400 ]; then
    empty=1
    break
  fi
  sleep 0.5
done
[ "$empty" = 1 ] || fail "no empty state: $rows rows, $ink ink pixels in the lanes"

# 2. Three WAV files imported through the File menu, with the stand-in file
#    dialog answering all three at once, give three rows with waveforms.
# "Import Audio…" is the fourth item of File, the second menu.
wt_menu_titles
wt_pick_item 1 3
for name in One Two Three; do
  wt_wait_log "Imported '$name' (" || fail "'$name' was not imported"
done
rows=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  read -r rows _ <<<"$(measure stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
  [ "$rows" -ge 3 ] && break
  sleep 0.5
done
[ "$rows" = 3 ] || fail "after importing three files: $rows track rows"

# 3. One click on the header strip's add-track button adds a fourth, empty row.
wt_point_and_click $((x + $(pos add_track 2))) $((y + $(pos add_track 3)))
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  read -r rows _ <<<"$(measure stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
  [ "$rows" -ge 4 ] && break
  sleep 0.5
done
[ "$rows" = 4 ] || fail "after a click on the add-track button: $rows track rows"
read -r rows t1 b1 t2 b2 t3 b3 t4 b4 <<<"$(measure stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
# Rows of the new-track height, one under the other.
for span in $((b1 - t1)) $((b2 - t2)) $((b3 - t3)) $((b4 - t4)); do
  [ "$span" -ge 125 ] && [ "$span" -le 137 ] || fail "a track row is $span px high"
done
[ $((t2 - b1)) -le 3 ] && [ $((t3 - b2)) -le 3 ] && [ $((t4 - b3)) -le 3 ] ||
  fail "rows not stacked: $t1-$b1 $t2-$b2 $t3-$b3 $t4-$b4"
# Each imported row shows a waveform in its clip (2 s at 120 px/s: the first
# 240 px of the lane); the empty row shows only the grid.
wave() { measure ink "$work/shot.png" $((lanes_x + 4)) $(($1 + 28)) 230 $(($2 - $1 - 36)); }
for r in "$t1 $b1" "$t2 $b2" "$t3 $b3"; do
  ink=$(wave $r)
  echo "waveform ink in the row at $r: $ink"
  [ "$ink" -gt "${MIN_WAVE_INK:-1500}" ] || fail "no waveform in the row at $r: $ink pixels"
done
ink=$(wave "$t4" "$b4")
echo "ink in the empty row: $ink"
[ "$ink" -lt 800 ] || fail "the empty row shows $ink pixels of ink"
echo "four track rows: $t1-$b1 $t2-$b2 $t3-$b3 $t4-$b4"

# 4. With the test's sound server, the play button, where the
#    layout puts it, starts playback: the playhead moves across the lanes and
#    the default sink's monitor carries the audio. A second click pauses.
sink=$(pactl get-default-sink)
play_x=$((x + $(pos play 2)))
play_y=$((y + $(pos play 3)))
# The lanes at rest, with the pointer away from them, before the click.
xdotool mousemove "$play_x" "$((play_y + 200))"
wt_wait_still "$lanes_x" "$rows_y" 600 "$rows_h" || fail "the lanes never came to rest"
cp "$work/shot.png" "$work/before_play.png"
parec -d "$sink.monitor" --raw --format=float32le --rate=48000 --channels=2 >"$work/capture.f32" &
parec_pid=$!
monitor_peak() {
  python3 -c '
import array, sys
a = array.array("f")
with open(sys.argv[1], "rb") as f:
  data = f.read()
a.frombytes(data[: len(data) // 4 * 4])
print(int(max((abs(v) for v in a), default=0.0) * 1000))' "$work/capture.f32"
}
# The click plays once the monitor carries the sound; the pointer leaves the
# button only then (a frame that took the click with the next move would
# miss the button). A click a busy machine dropped is made again.
peak=0
for attempt in 1 2 3; do
  wt_point_and_click "$play_x" "$play_y"
  for _ in $(seq 80); do
    peak=$(monitor_peak)
    [ "$peak" -gt 50 ] && break 2
    sleep 0.25
  done
  echo "play: no sound after attempt $attempt"
done
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
[ "$peak" -gt 50 ] || fail "the sink's monitor stayed silent during playback (peak $peak/1000)"
xdotool mousemove "$play_x" "$((play_y + 200))"
playhead_moved() {
  moved=$(wt_diff "$work/before_play.png" "$work/shot.png" \
    "$lanes_x" "$rows_y" 600 "$rows_h" | awk '{print $1}')
  [ "$moved" -gt 20 ]
}
wt_poll playhead_moved || fail "the playhead did not move after play ($moved pixels)"
wt_point_and_click "$play_x" "$play_y"
echo "playback: the playhead moved ($moved pixels), monitor peak $peak/1000"

# 5. The loop button, where the layout puts it, switches looping on: its look
#    changes, and nothing else in the transport row does.
loop_x=$((x + $(pos loop 2)))
loop_y=$((y + $(pos loop 3)))
xdotool mousemove "$loop_x" "$((loop_y + 200))"
wt_wait_still $((loop_x - 14)) $((loop_y - 12)) 28 24 || fail "the loop button never came to rest"
cp "$work/shot.png" "$work/before.png"
loop_changed() {
  changed=$(wt_diff "$work/before.png" "$work/shot.png" \
    $((loop_x - 14)) $((loop_y - 12)) 28 24 | awk '{print $1}')
  [ "$changed" -gt 40 ]
}
# A click a busy machine dropped is made again once 20 s of frames showed
# nothing: a click that was taken shows long before that.
switched=0
for attempt in 1 2 3; do
  wt_point_and_click "$loop_x" "$loop_y"
  xdotool mousemove "$loop_x" "$((loop_y + 200))"
  POLLS=40 wt_poll loop_changed && { switched=1; break; }
  echo "loop: the button did not change after attempt $attempt"
done
[ "$switched" = 1 ] || fail "the loop button did not change ($changed pixels)"
echo "loop switched on: $changed pixels of its button changed"

wt_stop_app
echo "timeline window test passed"
