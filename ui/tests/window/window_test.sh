#!/usr/bin/env bash
# The real program under its own Xvfb display: for each interface language run,
# the window opens at its size with its minimum size hint, draws its chrome and
# the status bar's texts, and ends cleanly on SIGTERM.
#   window_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xprop import convert python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP_WORK:-}" ] && cp -r "$work" /tmp/qwork_keep; rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

fail() { echo "FAIL ($1): $2"; [ -f "$work/$1.log" ] && cat "$work/$1.log"; exit 1; }

# Runs the program with language.txt = $1 and leaves the metrics in $work/$1.metrics.
run_language() {
  local lang=$1
  local home="$work/$lang"
  mkdir -p "$home/quillet"
  printf '%s' "$lang" >"$home/quillet/language.txt"
  printf '1' >"$home/quillet/tour_seen_v1.txt"
  # Mesa's software rasteriser keeps allocations until exit: leak checks off here.
  XDG_CONFIG_HOME="$home" ASAN_OPTIONS="detect_leaks=0" LIBGL_ALWAYS_SOFTWARE=1 \
    "$quillet" >"$work/$lang.log" 2>&1 &
  app_pid=$!

  local wid
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quillet$' | head -n1) ||
    fail "$lang" "no window within 60 s"
  local geo x y w h
  geo=$(xdotool getwindowgeometry "$wid")
  x=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p' <<<"$geo")
  y=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p' <<<"$geo")
  w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$geo")
  h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$geo")
  [ "$w" = 1400 ] && [ "$h" = 860 ] || fail "$lang" "window is ${w}x${h}, not 1400x860"
  xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'minimum size: 960 by 580' ||
    fail "$lang" "no minimum size hint of 960 by 580: $(xprop -id "$wid" WM_NORMAL_HINTS)"

  # Poll until the status bar is drawn (the first frames may still be black).
  local drawn=0
  for _ in $(seq 60); do
    import -window root "$work/$lang.png"
    python3 "$here/shot_metrics.py" "$work/$lang.png" "$x" "$y" "$w" "$h" >"$work/$lang.metrics"
    if awk '$1=="status_fill_fraction" && $2>0.5 {ok=1} $1=="status_text_ink" && $2>40 {ink=1}
            END {exit !(ok && ink)}' "$work/$lang.metrics"; then
      drawn=1
      break
    fi
    sleep 0.5
  done
  [ "$drawn" = 1 ] || fail "$lang" "the status bar was not drawn: $(tr '\n' ' ' <"$work/$lang.metrics")"

  [ "$lang" = en ] && switch_to_japanese_from_the_chip "$x" "$y" "$w" "$h"

  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "$lang" "exit status $status after SIGTERM"
  echo "$lang: $(tr '\n' ' ' <"$work/$lang.metrics")"
}

metric() { awk -v k="$2" '$1==k {print $2}' "$work/$1.metrics"; }

# The language chip at the status bar's right end opens the language menu; its
# third entry switches to Japanese, which the preference file and the status
# bar's texts then show.
switch_to_japanese_from_the_chip() {
  local x=$1 y=$2 w=$3 h=$4
  xdotool mousemove $((x + w - 24)) $((y + h - 13))
  sleep 0.5
  xdotool click 1
  local top=-1
  for _ in $(seq 40); do
    sleep 0.25
    import -window root "$work/menu.png"
    top=$(python3 "$here/shot_metrics.py" --popup "$work/menu.png" "$x" "$y" "$w" "$h" | awk '{print $2}')
    [ "$top" -gt 0 ] && break
  done
  [ "$top" -gt 0 ] || fail en "the language menu did not open"
  # Menu margin 5, entries 20 high and 2 apart: the third entry's middle.
  xdotool mousemove $((x + w - 60)) $((top + 5 + 2 * 22 + 10))
  sleep 0.5
  xdotool click 1
  for _ in $(seq 80); do
    [ "$(cat "$work/en/quillet/language.txt")" = ja ] && break
    sleep 0.25
  done
  [ "$(cat "$work/en/quillet/language.txt")" = ja ] || fail en "choosing Japanese in the language menu did not switch"
  local switched=0
  for _ in $(seq 40); do
    import -window root "$work/switched.png"
    python3 "$here/shot_metrics.py" "$work/switched.png" "$x" "$y" "$w" "$h" >"$work/switched.metrics"
    if [ "$(awk '$1=="right_group_width" {print $2}' "$work/switched.metrics")" -gt \
         $(( $(awk '$1=="right_group_width" {print $2}' "$work/en.metrics") + 15 )) ]; then
      switched=1
      break
    fi
    sleep 0.25
  done
  [ "$switched" = 1 ] || fail en "the status bar did not turn Japanese: $(tr '\n' ' ' <"$work/switched.metrics")"
  echo "en: switched to Japanese from the language chip"
}

run_language en
run_language vi
run_language ja

for lang in en vi ja; do
  [ "$(metric "$lang" menu_row_fill_fraction | cut -d. -f1)" != "" ] || fail "$lang" "no metrics"
  awk -v v="$(metric "$lang" menu_row_fill_fraction)" 'BEGIN {exit !(v > 0.9)}' ||
    fail "$lang" "the menu row is not drawn"
  [ "$(metric "$lang" right_group_width)" -gt 200 ] || fail "$lang" "the status bar's right-hand texts are missing"
  [ "$(metric "$lang" tour_text_pixels)" -gt 10 ] || fail "$lang" "the Tour button's text is missing"
done
# The right-hand texts follow the language, and their width shows which glyphs
# drew them: the Japanese texts (about twenty full-width characters) are wider
# than the English ones only when the Japanese face draws them; the toolkit's
# replacement glyph is half as wide and would make the group narrower.
en_width=$(metric en right_group_width)
vi_width=$(metric vi right_group_width)
ja_width=$(metric ja right_group_width)
[ "$vi_width" -gt $((en_width + 15)) ] || fail vi "right-hand group ${vi_width} px wide, English ${en_width} px"
[ "$ja_width" -gt $((en_width + 15)) ] || fail ja "right-hand group ${ja_width} px wide, English ${en_width} px"
echo "window test passed"
