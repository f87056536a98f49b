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
for tool in Xvfb xdotool xprop import convert python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

work=$(mktemp -d)
run_pids=()
cleanup() {
  for pid in "${run_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP_WORK:-}" ] && cp -r "$work" /tmp/qwork_keep
  rm -rf "$work"
}
trap cleanup EXIT

metric() { awk -v k="$2" '$1==k {print $2}' "$work/$1.metrics"; }

# ---- one run, in a subshell with its own display and program ----

xvfb_pid=""
app_pid=""
lang=""
stop_run() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
fail() { echo "FAIL ($lang): $1"; [ -f "$work/$lang.log" ] && cat "$work/$lang.log"; exit 1; }

# A widget reacts to a click once a frame has seen the pointer over it: move,
# nudge (a second frame), then click.
point_and_click() {
  xdotool mousemove "$1" "$2"
  sleep 0.4
  xdotool mousemove_relative 1 0
  sleep 0.6
  xdotool click 1
}

# The language chip at the status bar's right end opens the language menu; its
# third entry switches to Japanese, which the preference file and the status
# bar's texts then show.
switch_to_japanese_from_the_chip() {
  local x=$1 y=$2 w=$3 h=$4 before=$5
  point_and_click $((x + w - 24)) $((y + h - 13))
  local top=-1
  for _ in $(seq 40); do
    sleep 0.25
    import -window root "$work/menu.png"
    top=$(python3 "$here/shot_metrics.py" --popup "$work/menu.png" "$x" "$y" "$w" "$h" | awk '{print $2}')
    [ "$top" -gt 0 ] && break
  done
  [ "$top" -gt 0 ] || fail "the language menu did not open"
  # Menu margin 5, entries 20 high and 2 apart: the third entry's middle.
  point_and_click $((x + w - 60)) $((top + 5 + 2 * 22 + 10))
  for _ in $(seq 80); do
    [ "$(cat "$work/$lang/quillet/language.txt")" = ja ] && break
    sleep 0.25
  done
  [ "$(cat "$work/$lang/quillet/language.txt")" = ja ] || fail "choosing Japanese in the language menu did not switch"
  local width=0
  for _ in $(seq 40); do
    import -window root "$work/switched.png"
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
  trap stop_run EXIT
  # Xvfb picks a free display itself and writes its number to fd 3.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/$lang.display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/$lang.display" ] && break
    sleep 0.1
  done
  [ -s "$work/$lang.display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/$lang.display")"

  local home="$work/$lang"
  mkdir -p "$home/quillet"
  printf '%s' "$lang" >"$home/quillet/language.txt"
  printf '1' >"$home/quillet/tour_seen_v1.txt"
  # Mesa's software rasteriser keeps allocations until exit: leak checks off here.
  XDG_CONFIG_HOME="$home" ASAN_OPTIONS="detect_leaks=0" LIBGL_ALWAYS_SOFTWARE=1 \
    "$quillet" >"$work/$lang.log" 2>&1 &
  app_pid=$!

  local wid
  wid=$(timeout 90 xdotool search --sync --onlyvisible --name '^Quillet$' | head -n1) ||
    fail "no window within 90 s"
  local geo x y w h
  geo=$(xdotool getwindowgeometry "$wid")
  x=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p' <<<"$geo")
  y=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p' <<<"$geo")
  w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$geo")
  h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$geo")
  [ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not 1400x860"
  xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'minimum size: 960 by 580' ||
    fail "no minimum size hint of 960 by 580: $(xprop -id "$wid" WM_NORMAL_HINTS)"

  # Poll until the status bar is drawn (the first frames may still be black).
  local drawn=0
  for _ in $(seq 90); do
    import -window root "$work/$lang.png"
    python3 "$here/shot_metrics.py" "$work/$lang.png" "$x" "$y" "$w" "$h" >"$work/$lang.metrics"
    if awk '$1=="status_fill_fraction" && $2>0.5 {ok=1} $1=="status_text_ink" && $2>40 {ink=1}
            END {exit !(ok && ink)}' "$work/$lang.metrics"; then
      drawn=1
      break
    fi
    sleep 0.5
  done
  [ "$drawn" = 1 ] || fail "the status bar was not drawn: $(tr '\n' ' ' <"$work/$lang.metrics")"
  awk '$1=="menu_row_fill_fraction" {exit !($2 > 0.9)}' "$work/$lang.metrics" || fail "the menu row is not drawn"
  [ "$(metric "$lang" right_group_width)" -gt 200 ] || fail "the status bar's right-hand texts are missing"
  [ "$(metric "$lang" tour_text_pixels)" -gt 10 ] || fail "the Tour button's text is missing"

  if [ "$lang" = en ]; then
    switch_to_japanese_from_the_chip "$x" "$y" "$w" "$h" "$(metric en right_group_width)"
  fi
  if [ "$lang" = vi ]; then
    drag_the_window_by_its_menu_row "$wid" "$x" "$y" "$w"
  fi

  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
  echo "$lang: $(tr '\n' ' ' <"$work/$lang.metrics")"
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
