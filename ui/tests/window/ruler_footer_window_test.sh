#!/usr/bin/env bash
# The real program under its own Xvfb display, with one WAV file imported
# through the File menu. A click in the time ruler moves the playhead's head
# there (the engine seeks on the test's own sound server). "Add
# Marker at Playhead" from the Edit menu, then a drag of its flag 60 px to the
# right: the saved project holds the marker at the ruler's frame under the
# release point. A drag of the scroll bar thumb's right end by 100 px zooms
# out (the clip is drawn narrower by the scroll bar's formula, its left edge
# where it was); a click on the footer under the track headers fits again.
#   ruler_footer_window_test.sh <quillet executable> <layout probe>
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init ruler_footer sox
measure() { python3 "$here/timeline_shot.py" "$@"; }
manifest() { python3 "$here/project_manifest.py" "$@"; }

wt_seed_config "$work/config"
wt_probe_layout "$probe" 1400 860

sox -n -r 48000 -c 2 -b 16 "$work/Song.wav" synth 4 sine 330 gain -6
wt_zenity_stand_in
wt_start_xvfb
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y
[ "$win_w" = 1400 ] && [ "$win_h" = 860 ] || fail "window is ${win_w}x${win_h}, not the probe's 1400x860"

wt_menu_titles
wt_zenity_answer "$work/Song.wav"
wt_pick_item_for_dialog 1 3
wt_wait_log "Imported 'Song' (" || fail "'Song' was not imported"

x0=$((x + $(pos rows 2) + 242))
top=$((y + $(pos panel 3)))
lane1=$((y + $(pos rows 3)))
right=$((x + $(pos lanes_right 2)))
footer=$((y + $(pos footer 3)))
# The import fitted the view to the 4 s clip.
py() { python3 -c "import math; w = max($right - $x0, 100); fit = min(max(max($right - $x0, 300) * 0.85 / 4.0, 0.15), 4000.0); $1"; }
# The clip's right end, measured along its title bar, 14 px into the lane.
clip_end() { measure right_edge "$work/shot.png" $((x0 + 60)) $((lane1 + 14)) $((right - 2)); }
# ends_at NAME X: the last shot shows the clip's right end within 2 px of X;
# it is kept as NAME.
ends_at() {
  end=$(clip_end)
  python3 -c "import sys; sys.exit(0 if abs($end - $2) <= 2 else 1)" || return 1
  cp "$work/shot.png" "$work/$1.png"
}
fitted_end=$(py "print($x0 + 4.0 * fit)")
# The import fitted the view: the clip is drawn across it.
wt_poll ends_at imported "$fitted_end" ||
  fail "after the import the clip ends at x $end, not at $fitted_end (the fitted view)"
# The clip's left end did not move: the pixels around it are the same.
left_end_kept() {
  read -r changed _ _ <<<"$(wt_diff "$work/$1.png" "$work/$2.png" \
    $((x0 - 3)) $((lane1 + 8)) 8 12)"
  [ "$changed" = 0 ]
}

# 1. A click in the ruler, below the marker labels, sends the playhead there.
click_x=$((x0 + 300))
wt_point_and_click "$click_x" $((top + 25))
head_x=$((click_x + 1))
moved=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  here_px=$(measure orange "$work/shot.png" $((head_x - 6)) $((top + 23)) 13 10)
  there_px=$(measure orange "$work/shot.png" $((x0 - 6)) $((top + 23)) 13 10)
  [ "$here_px" -gt 25 ] && [ "$there_px" -lt 10 ] && { moved=1; break; }
  sleep 0.5
done
[ "$moved" = 1 ] || fail "no playhead head at x $head_x ($here_px px), or still at the start ($there_px px)"
echo "the playhead's head moved to x $head_x"
marker_x=$head_x

# 2. A marker at the playhead, its flag dragged 60 px to the right once it is
#    drawn.
flag=($((marker_x - 4)) "$top" 40 18)
wt_rest no_flag "${flag[@]}"
wt_pick_row 2 14
wt_wait_log "quillet::status: Added marker" || fail "no marker was added"
wt_changed no_flag "${flag[@]}" 20 || fail "the marker's flag is not drawn at x $marker_x"
xdotool mousemove $((marker_x + 10)) $((top + 8))
sleep 0.4
xdotool mousemove_relative 1 0 mousemove_relative -- -1 0
sleep 0.3
xdotool mousedown 1
sleep 0.4
for step in 1 2 3 4 5 6; do
  xdotool mousemove $((marker_x + 10 + 60 * step / 6)) $((top + 8))
  sleep 0.2
done
sleep 0.3
xdotool mouseup 1
sleep 0.5
wt_zenity_answer "$work/marked"
wt_pick_item_for_dialog 1 6
wt_wait_log "Saved project 'marked.quillet'" || fail "the project was not saved"
rate=$(manifest clips "$work/marked.quillet" | awk '$1=="rate" {print $2}')
got=$(manifest markers "$work/marked.quillet" | awk '$1=="marker" {print $2}')
want=$(py "print(math.floor($rate * ($marker_x + 70 - $x0) / fit + 0.5))")
[ "$got" = "$want" ] || fail "the marker is at frame $got, not $want (under the release point)"
echo "the marker moved to frame $got"

# 3. The thumb's right end, 100 px to the right: the view shows more.
wt_poll ends_at fitted "$fitted_end" || fail "before the zoom the clip ends at x $end, not at $fitted_end"
read -r xb zoomed_end fitted_end <<<"$(py "
v = w / fit
e = max(max(4.0, 10.0) * 1.25 + 15.0, v + max(0.15 * v, 5.0))
xs = $x0 + 6; l = max($right - 6 - xs, 24)
xb = xs + l * v / e
print(round(xb), $x0 + 4.0 * w / (v + e * 100 / l), $x0 + 4.0 * fit)")"
xdotool mousemove $((xb - 3)) $((footer + 10))
sleep 0.4
xdotool mousemove_relative 1 0 mousemove_relative -- -1 0
sleep 0.3
xdotool mousedown 1
sleep 0.4
for step in 1 2 3 4 5; do
  xdotool mousemove $((xb - 3 + 20 * step)) $((footer + 10))
  sleep 0.2
done
sleep 0.3
xdotool mouseup 1
xdotool mousemove $((x0 + 60)) $((lane1 + 100))
wt_poll ends_at zoomed "$zoomed_end" || fail "after the end drag the clip ends at x $end, not at $zoomed_end"
left_end_kept fitted zoomed || fail "the clip's left end moved with the zoom"
echo "zoomed out: the clip ends at x $end (formula: $zoomed_end), its start unmoved"

# 4. A click on the footer under the track headers fits the project again.
wt_point_and_click $((x + 100)) $((footer + 10))
xdotool mousemove $((x0 + 60)) $((lane1 + 100))
wt_poll ends_at refitted "$fitted_end" || fail "after the footer click the clip ends at x $end, not at $fitted_end"
echo "fitted again: the clip ends at x $end"

wt_stop_app
echo "ruler and footer window test passed"
