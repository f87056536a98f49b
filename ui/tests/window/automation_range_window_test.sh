#!/usr/bin/env bash
# The real program under its own Xvfb display: two WAV files imported through
# the File menu. The first track's ENV chip shows its volume automation; a
# click just below the 0 dB line adds a point at exactly 0 dB, a drag from
# empty lane space to below the lane adds one at -60 dB. On the second track a
# drag across the lower part of the clip selects a range of that track, which
# "Delete Selection / Clip" of the Edit menu cuts out. The saved project holds
# both points and the two pieces of the clip, at the frames of the time axis.
#   automation_range_window_test.sh <quillet executable> <layout probe>
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init automation_range sox
manifest() { python3 "$here/project_manifest.py" "$@"; }

wt_seed_config "$work/config"
wt_probe_layout "$probe" 1400 860

sox -n -r 48000 -c 2 -b 16 "$work/Short.wav" synth 1 sine 330 gain -6
sox -n -r 48000 -c 2 -b 16 "$work/Long.wav" synth 3 sine 220 gain -6
wt_zenity_stand_in
wt_start_xvfb
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y
[ "$win_w" = 1400 ] && [ "$win_h" = 860 ] || fail "window is ${win_w}x${win_h}, not the probe's 1400x860"

# One file at a time, so that the tracks come in this order; the first import
# fits the view to 2 s (its 1 s is shown as the 2 s a fit never goes below).
wt_menu_titles
for name in Short Long; do
  wt_zenity_answer "$work/$name.wav"
  wt_pick_item_for_dialog 1 3
  wt_wait_log "Imported '$name' (" || fail "'$name' was not imported"
done
# Both tracks are drawn before anything is pointed at.
two_rows() {
  local rows
  read -r rows _ <<<"$(python3 "$here/timeline_shot.py" stripes "$work/shot.png" \
    $((x + $(pos rows 2))) $((y + $(pos rows 3))) 400)"
  [ "$rows" -ge 2 ]
}
wt_until "the two imported tracks are not drawn" two_rows

x0=$((x + $(pos rows 2) + 242))
lane1=$((y + $(pos rows 3)))
lane2=$((lane1 + 136))
lanes_right=$((x + $(pos lanes_right 2)))
pps=$(python3 -c "print(min(max(max($lanes_right - $x0, 300) * 0.85 / 2.0, 0.15), 4000.0))")
# The frame under a point d px right of the lanes' left edge.
# Halves away from zero, as the program rounds.
frame_at() { python3 -c "import math; print(math.floor($1 * max(($2) / $pps, 0) + 0.5))"; }

# Every step waits for its effect on the lanes (drawn, then at rest) before
# the pointer moves on: a frame that took the release together with the next
# move would end the gesture at the wrong place.
lanes=("$x0" "$lane1" $((lanes_right - x0)) 272)
# point X Y: the pointer at X + 1, Y, seen by a frame (moved, nudged), and the
# lanes at rest under it.
point() {
  xdotool mousemove "$1" "$2"
  sleep 0.4
  xdotool mousemove_relative 1 0
  wt_rest before_step "${lanes[@]}"
}
# drawn WHAT MIN: the lanes changed in more than MIN pixels and rest.
drawn() { wt_changed before_step "${lanes[@]}" "$2" || fail "$1 changed nothing in the lanes"; }

# 1. The ENV chip of the first track shows its automation lane.
wt_rest before_step "${lanes[@]}"
wt_point_and_click $((x + $(pos env_chip 2))) $((y + $(pos env_chip 3)))
drawn "the ENV chip" 100

# 2. A click 1 px below the 0 dB line (lane top + 10 + 116 / 6): exactly 0 dB.
#    The pointer is nudged 1 px right before the click.
click_x=$((x0 + 100))
point "$click_x" $((lane1 + 30))
xdotool click 1
drawn "the click on the automation lane" 10

# 3. A drag from empty lane space to below the lane: a point at -60 dB.
drag() {
  point "$1" "$2"
  xdotool mousemove_relative -- -1 0
  sleep 0.3
  xdotool mousedown 1
  sleep 0.4
  local step
  for step in 1 2 3 4 5; do
    xdotool mousemove $(($1 + ($3 - $1) * step / 5)) $(($2 + ($4 - $2) * step / 5))
    sleep 0.2
  done
  sleep 0.3
  xdotool mouseup 1
  drawn "the drag from $1,$2 to $3,$4" 100
}
drag $((x0 + 250)) $((lane1 + 80)) $((x0 + 300)) $((lane2 + 40))

# 4. The second track: a range across the lower part of its clip, then
#    "Delete Selection / Clip" (the Edit menu's seventh item).
sel_x1=$((x0 + 200))
sel_x2=$((x0 + 500))
drag "$sel_x1" $((lane2 + 90)) "$sel_x2" $((lane2 + 90))
wt_rest before_step "${lanes[@]}"
wt_pick_row 2 6
drawn "Delete Selection / Clip" 1000
wt_zenity_answer "$work/edited"
wt_pick_item_for_dialog 1 6
wt_wait_log "Saved project 'edited.quillet'" || fail "the project was not saved"

rate=$(manifest clips "$work/edited.quillet" | awk '$1=="rate" {print $2}')
pps_frames() { frame_at "$rate" "$1"; }
want_points="point 0 $(pps_frames $((click_x + 1 - x0))) 0.0
point 0 $(pps_frames 300) -60.0"
got_points=$(manifest automation "$work/edited.quillet" | awk '{printf "%s %s %s %.1f\n", $1, $2, $3, $4}')
[ "$got_points" = "$want_points" ] ||
  fail "automation points: got '$got_points', want '$want_points'"
f1=$(pps_frames $((sel_x1 - x0)))
f2=$(pps_frames $((sel_x2 - x0)))
clips=$(manifest clips "$work/edited.quillet" | awk '$1=="clip" && $2==1 {print $4, $5}')
want_clips="0 $f1
$f2 $((3 * rate - f2))"
[ "$clips" = "$want_clips" ] || fail "track 2's clips: got '$clips', want '$want_clips'"
echo "automation points at 0 dB and -60 dB; the second clip cut at $f1 and $f2"

wt_stop_app
echo "automation and range window test passed"
