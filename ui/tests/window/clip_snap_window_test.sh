#!/usr/bin/env bash
# The real program under its own Xvfb display: two WAV files imported through
# the File menu give two tracks with a clip at 00:00 each. The second track's
# clip is dragged by its title bar until its start lies 4 px right of the
# first clip's end: while the button is held a green guide runs across both
# lanes there and the drag's badge turns green; after the release the saved
# project holds the clip exactly at the first clip's end. Undo from the Edit
# menu gives it back at 0 (one undo entry for the whole drag). The same drag
# with Alt held leaves the clip at the frame under the pointer.
#   clip_snap_window_test.sh <quillet executable> <layout probe>
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init clip_snap sox
measure() { python3 "$here/timeline_shot.py" "$@"; }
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

# One file at a time, so that the tracks come in this order. The first import
# fits the view to its 1 s, shown as the 2 s a fit never goes below.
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
rows_y=$((y + $(pos rows 3)))
lanes_right=$((x + $(pos lanes_right 2)))
# Rows are 136 px high; a clip's title bar is 4..22 px into its lane.
lane1=$rows_y
lane2=$((rows_y + 136))
# The zoom of the fit, the x of the first clip's end, and the drag.
read -r pps guide_x move <<<"$(python3 -c "
w = max($lanes_right - $x0, 300)
pps = min(max(w * 0.85 / 2.0, 0.15), 4000.0)
print(pps, round($x0 + pps), round(pps) + 4)")"
press_x=$((x0 + 40))
press_y=$((lane2 + 12))
echo "zoom $pps px/s; the first clip ends at x $guide_x; the drag moves $move px"

# drag_clip [alt]: presses the second clip's title bar and moves it, keeping
# the button held.
drag_clip() {
  xdotool mousemove "$press_x" "$press_y"
  sleep 0.4
  xdotool mousemove_relative 1 0 mousemove_relative -- -1 0
  sleep 0.3
  xdotool mousedown 1
  sleep 0.4
  [ "${1:-}" = alt ] && { xdotool keydown Alt_L; sleep 0.3; }
  local step
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $((press_x + move * step / 6)) "$press_y"
    sleep 0.2
  done
}
# The drag's badge lies over the second clip's body, clear of its waveform;
# the text of its line is ink on the badge's fill.
badge=$(python3 -c "
text = 'Move · 00:01.000  ◆ Align end \\'Short\\''
w = min(max(len(text) * 5.9 + 16, 58), 320)
cx = ($guide_x + $lanes_right) / 2
left = max(min(cx - w / 2, max($lanes_right - w - 4, $x0 + 4)), $x0 + 4)
print(round(left + 6), $lane2 + 28 + 4, round(w - 12), 10)")
badge_gone() { [ "$(measure ink "$work/shot.png" $badge)" -lt 20 ]; }
# release_clip [alt]: lets go, and waits for the frame that ends the drag (its
# badge gone) before the pointer moves on.
release_clip() {
  xdotool mouseup 1
  [ "${1:-}" = alt ] && xdotool keyup Alt_L
  wt_until "the drag's badge stayed after the release" badge_gone
}
# The second clip is drawn from x $1 in the last shot: its waveform begins
# there, within 6 px (the pointer's steps are a sixth of the drag apart; the
# saved project tells the exact frame). The playhead's line at the lanes'
# start is left out.
clip_starts_at() {
  local first
  read -r first _ <<<"$(python3 "$here/dialog_shot.py" extent "$work/shot.png" $((x0 + 3)) \
    $((lane2 + 66)) $((lanes_right - x0 - 3)) 16)"
  [ $((first - $1)) -le 6 ] && [ $((first - $1)) -ge -6 ]
}
save_as() {
  wt_zenity_answer "$work/$1"
  wt_pick_item_for_dialog 1 6
  wt_wait_log "Saved project '$1.quillet'" || fail "'$1' was not saved"
}
# start_of TRACK FILE: the first clip's start on a track, and the first
# track's clip length, in frames.
clip_field() { manifest clips "$2" | awk -v t="$1" -v f="$3" '$1=="clip" && $2==t && $3==0 {print $f}'; }

# 1. The snapping drag, seen with the button held.
drag_clip
seen=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  g1=$(measure green "$work/shot.png" $((guide_x - 3)) $((lane1 + 4)) 7 128)
  g2=$(measure green "$work/shot.png" $((guide_x - 3)) $((lane2 + 4)) 7 128)
  gb=$(measure green "$work/shot.png" $badge)
  if [ "$g1" -gt 100 ] && [ "$g2" -gt 100 ] && [ "$gb" -gt 150 ]; then
    seen=1
    break
  fi
  sleep 0.5
done
cp "$work/shot.png" "$work/snapped.png"
[ "$seen" = 1 ] || fail "no green guide and badge while snapped: lanes $g1 and $g2 px, badge $gb px"
echo "snapped: green guide $g1 and $g2 px in the lanes, badge $gb px"
release_clip
save_as snapped
short_length=$(clip_field 0 "$work/snapped.quillet" 5)
start=$(clip_field 1 "$work/snapped.quillet" 4)
[ -n "$start" ] && [ "$start" = "$short_length" ] ||
  fail "the dragged clip starts at $start, not at the first clip's end $short_length"
echo "the clip starts at frame $start, the first clip's end"

# 2. Undo from the Edit menu: the whole drag was one undo entry.
wt_pick_row 2 0
wt_wait_log "quillet::status: Undo" || fail "no undo"
save_as undone
start=$(clip_field 1 "$work/undone.quillet" 4)
[ "$start" = 0 ] || fail "after one undo the clip starts at $start, not 0"

# 3. The same drag with Alt held does not snap: the clip follows the pointer.
#    The guide is looked for once the clip is drawn where the pointer left it.
wt_until "before the Alt drag the second clip is not drawn at the lanes' start" clip_starts_at "$x0"
drag_clip alt
wt_until "with Alt the clip is not drawn under the pointer (x $((x0 + move)))" clip_starts_at $((x0 + move))
g2=$(measure green "$work/shot.png" $((guide_x - 3)) $((lane2 + 4)) 7 128)
release_clip alt
save_as free
rate=$(manifest clips "$work/free.quillet" | awk '$1=="rate" {print $2}')
start=$(clip_field 1 "$work/free.quillet" 4)
want=$(python3 -c "print(round($move / $pps * $rate))")
[ -n "$start" ] && [ $((start - want)) -ge -1 ] && [ $((start - want)) -le 1 ] ||
  fail "with Alt the clip starts at $start, not at the frame under the pointer ($want)"
[ "$g2" -lt 40 ] || fail "with Alt a green guide still shows ($g2 px)"
echo "with Alt the clip starts at frame $start (pointer: $want)"

wt_stop_app
echo "clip snap window test passed"
