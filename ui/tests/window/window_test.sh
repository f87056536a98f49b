#!/usr/bin/env bash
# The real program under Xvfb: for each interface language run, the window
# opens at its size with its minimum size hint, draws its chrome and the status
# bar's texts, and ends cleanly on SIGTERM. The English run also switches to
# Japanese through the language chip. The runs go side by side, each on a
# display of its own.
#   window_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init window xprop
shared=$work
run_pids=()
cleanup_runs() {
  for pid in "${run_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wt_cleanup
}
trap cleanup_runs EXIT

metric() { awk -v k="$2" '$1==k {print $2}' "$shared/$1.metrics"; }

# ---- one run, in a subshell with its own display and program ----

lang=""
# Each run has its own work folder; only the metrics go to the shared one.
stop_run() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

# The language chip at the status bar's right end opens the language menu; its
# third entry switches to Japanese, which the preference file and the status
# bar's texts then show.
switch_to_japanese_from_the_chip() {
  local x=$1 y=$2 w=$3 h=$4 before=$5
  wt_point_and_click $((x + w - 24)) $((y + h - 13))
  local top=-1
  for _ in $(seq 40); do
    sleep 0.25
    wt_shot menu
    top=$(python3 "$here/shot_metrics.py" --popup "$work/menu.png" "$x" "$y" "$w" "$h" | awk '{print $2}')
    [ "$top" -gt 0 ] && break
  done
  [ "$top" -gt 0 ] || fail "the language menu did not open"
  # Menu margin 5, entries 20 high and 2 apart: the third entry's middle.
  wt_point_and_click $((x + w - 60)) $((top + 5 + 2 * 22 + 10))
  for _ in $(seq 80); do
    [ "$(cat "$work/config/quillet/language.txt")" = ja ] && break
    sleep 0.25
  done
  [ "$(cat "$work/config/quillet/language.txt")" = ja ] || fail "choosing Japanese in the language menu did not switch"
  local width=0
  for _ in $(seq 40); do
    wt_shot switched
    python3 "$here/shot_metrics.py" "$work/switched.png" "$x" "$y" "$w" "$h" >"$work/switched.metrics"
    width=$(awk '$1=="right_group_width" {print $2}' "$work/switched.metrics")
    [ "$width" -gt $((before + 15)) ] && break
    sleep 0.25
  done
  [ "$width" -gt $((before + 15)) ] || fail "the status bar did not turn Japanese: $(tr '\n' ' ' <"$work/switched.metrics")"
  echo "$lang: switched to Japanese from the language chip"
}

# Pressing on the empty menu row (its middle: the menus sit at its left end) and
# moving the pointer moves the window. The
# pointer keeps moving in small steps until the window follows (frames come
# slowly on a loaded machine), then is let go.
drag_the_window_by_its_menu_row() {
  local wid=$1 x=$2 y=$3 w=$4
  local px=$((x + w / 2)) py=$((y + 10))
  xdotool mousemove "$px" "$py"
  sleep 0.5
  xdotool mousedown 1
  sleep 0.3
  local nx=$x ny=$y i
  for i in $(seq 80); do
    xdotool mousemove $((px + 8 + 4 * i)) $((py + 2 + 2 * i))
    sleep 0.25
    nx=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p')
    ny=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p')
    [ $((nx - x)) -ge 20 ] && [ $((ny - y)) -ge 10 ] && break
  done
  xdotool mouseup 1
  [ $((nx - x)) -ge 20 ] && [ $((ny - y)) -ge 10 ] ||
    fail "dragging the menu row left the window at $nx,$ny (from $x,$y)"
  echo "$lang: the menu row moved the window from $x,$y to $nx,$ny"
}

run_language() {
  lang=$1
  wt_name="window_$lang"
  work="$shared/$lang"
  mkdir -p "$work"
  trap stop_run EXIT
  wt_start_xvfb
  wt_seed_config "$work/config" "$lang"
  wt_start_app "$quillet"
  wt_wait_window
  local wid=$win_id x=$win_x y=$win_y w=$win_w h=$win_h
  [ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not 1400x860"
  xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'minimum size: 960 by 580' ||
    fail "no minimum size hint of 960 by 580: $(xprop -id "$wid" WM_NORMAL_HINTS)"

  # Poll until the status bar is drawn (the first frames may still be black).
  local drawn=0
  for _ in $(seq 90); do
    wt_shot shot
    python3 "$here/shot_metrics.py" "$work/shot.png" "$x" "$y" "$w" "$h" >"$shared/$lang.metrics"
    if awk '$1=="status_fill_fraction" && $2>0.5 {ok=1} $1=="status_text_ink" && $2>40 {ink=1}
            END {exit !(ok && ink)}' "$shared/$lang.metrics"; then
      drawn=1
      break
    fi
    sleep 0.5
  done
  [ "$drawn" = 1 ] || fail "the status bar was not drawn: $(tr '\n' ' ' <"$shared/$lang.metrics")"
  awk '$1=="menu_row_fill_fraction" {exit !($2 > 0.9)}' "$shared/$lang.metrics" || fail "the menu row is not drawn"
  [ "$(metric "$lang" right_group_width)" -gt 200 ] || fail "the status bar's right-hand texts are missing"
  [ "$(metric "$lang" tour_text_pixels)" -gt 10 ] || fail "the Tour button's text is missing"

  if [ "$lang" = en ]; then
    switch_to_japanese_from_the_chip "$x" "$y" "$w" "$h" "$(metric en right_group_width)"
  fi
  if [ "$lang" = vi ]; then
    drag_the_window_by_its_menu_row "$wid" "$x" "$y" "$w"
  fi

  wt_stop_app
  echo "$lang: $(tr '\n' ' ' <"$shared/$lang.metrics")"
}

# ---- the runs ----

for l in en vi ja; do
  (run_language "$l") &
  run_pids+=($!)
done
failed=0
for pid in "${run_pids[@]}"; do
  wait "$pid" || failed=1
done
run_pids=()
[ "$failed" = 0 ] || exit 1

# The right-hand texts follow the language, and their width shows which glyphs
# drew them: the Japanese texts (about twenty full-width characters) are wider
# than the English ones only when the Japanese face draws them; the toolkit's
# replacement glyph is half as wide and would make the group narrower.
lang=ja
en_width=$(metric en right_group_width)
[ "$(metric vi right_group_width)" -gt $((en_width + 15)) ] ||
  { lang=vi; fail "right-hand group $(metric vi right_group_width) px wide, English ${en_width} px"; }
[ "$(metric ja right_group_width)" -gt $((en_width + 15)) ] ||
  fail "right-hand group $(metric ja right_group_width) px wide, English ${en_width} px"
echo "window test passed"
