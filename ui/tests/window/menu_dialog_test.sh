#!/usr/bin/env bash
# The real program under its own Xvfb display: a click on "Generate" in the menu
# row opens its menu, a click on its first item ("Tone…") opens the "Generate
# Tone" dialog in the middle of the window, and Escape closes it again; the key
# equivalent Ctrl+/ opens and closes the shortcut sheet.
#   menu_dialog_test.sh <quillet executable>
# Every step waits for what it needs on screen, with generous time-outs: CI
# machines are small and busy.
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $1"
  [ -f "$work/app.log" ] && tail -n 30 "$work/app.log"
  # Keep the last screenshot where CI keeps test output.
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "${TMPDIR:-/tmp}/quillet_menu_dialog_fail.png" &&
    echo "last screenshot: ${TMPDIR:-/tmp}/quillet_menu_dialog_fail.png"
  exit 1
}
shot() { import -window root "$work/$1.png"; }
measure() { python3 "$here/menu_shot.py" "$@"; }

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/config/quillet"
printf 'en' >"$work/config/quillet/language.txt"
printf '1' >"$work/config/quillet/tour_seen_v1.txt"
# Mesa's software rasteriser keeps allocations until exit: leak checks off here.
XDG_CONFIG_HOME="$work/config" ASAN_OPTIONS="detect_leaks=0" LIBGL_ALWAYS_SOFTWARE=1 \
  "$quillet" >"$work/app.log" 2>&1 &
app_pid=$!

wid=$(timeout 90 xdotool search --sync --onlyvisible --name '^Quillet$' | head -n1) ||
  fail "no window within 90 s"
geo=$(xdotool getwindowgeometry "$wid")
x=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p' <<<"$geo")
y=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p' <<<"$geo")
w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$geo")
h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$geo")

# 1. The menu titles are drawn: eight of them, "Generate" the fifth.
titles=()
for _ in $(seq 120); do
  shot shot
  read -r -a titles <<<"$(measure titles "$work/shot.png" "$x" "$y" "$w")"
  [ "${#titles[@]}" -ge 8 ] && break
  sleep 0.5
done
[ "${#titles[@]}" = 8 ] || fail "expected 8 menu titles, found ${#titles[@]}: ${titles[*]}"
generate_x=${titles[4]}
row_y=$((y + 12))
cp "$work/shot.png" "$work/before.png"

# The dialog shows in the middle of the window.
cx=$((x + w / 2))
cy=$((y + h / 2))
box_x=$((cx - 200))
box_y=$((cy - 120))

# 2. A click on the title opens the menu; its first item is "Tone…".
xdotool mousemove "$generate_x" "$row_y"
sleep 0.2
xdotool click 1
item_y=-1
for _ in $(seq 120); do
  shot shot
  item_y=$(measure item "$work/shot.png" "$x" "$y" "$generate_x")
  [ "$item_y" != -1 ] && break
  sleep 0.5
done
[ "$item_y" != -1 ] || fail "the Generate menu did not open"

# 3. Picking the item opens the dialog.
xdotool mousemove $((generate_x + 20)) "$item_y"
sleep 0.3
xdotool click 1
opened=0
for _ in $(seq 120); do
  shot shot
  read -r changed dx dy <<<"$(measure diff "$work/before.png" "$work/shot.png" "$box_x" "$box_y" 400 240)"
  if [ "$changed" -gt 1500 ]; then
    opened=1
    break
  fi
  sleep 0.5
done
[ "$opened" = 1 ] || fail "no dialog appeared in the middle of the window ($changed pixels changed)"
# Centred on the window (its body is empty: title bar and frame).
[ $((dx - cx)) -lt 40 ] && [ $((cx - dx)) -lt 40 ] ||
  fail "the dialog is not centred: centre x $dx, window centre $cx"
cp "$work/shot.png" "$work/dialog.png"
echo "dialog shown: $changed pixels around ($dx, $dy)"

# 4. Escape closes it: the middle of the window looks as before.
xdotool key Escape
closed=0
for _ in $(seq 120); do
  shot shot
  read -r changed _ _ <<<"$(measure diff "$work/before.png" "$work/shot.png" "$box_x" "$box_y" 400 240)"
  if [ "$changed" -lt 50 ]; then
    closed=1
    break
  fi
  sleep 0.5
done
[ "$closed" = 1 ] || fail "Escape did not close the dialog ($changed pixels still differ)"

# 5. A key equivalent is taken before anything else sees the key: Ctrl+/ is
#    "Keyboard Shortcuts…", whose sheet (720 × 560) fills the middle; the same
#    key closes it again.
xdotool key ctrl+slash
opened=0
for _ in $(seq 120); do
  shot shot
  read -r changed _ _ <<<"$(measure diff "$work/before.png" "$work/shot.png" "$box_x" "$box_y" 400 240)"
  if [ "$changed" -gt 1500 ]; then
    opened=1
    break
  fi
  sleep 0.5
done
[ "$opened" = 1 ] || fail "Ctrl+/ did not open the shortcut sheet ($changed pixels changed)"
xdotool key ctrl+slash
closed=0
for _ in $(seq 120); do
  shot shot
  read -r changed _ _ <<<"$(measure diff "$work/before.png" "$work/shot.png" "$box_x" "$box_y" 400 240)"
  if [ "$changed" -lt 50 ]; then
    closed=1
    break
  fi
  sleep 0.5
done
[ "$closed" = 1 ] || fail "Ctrl+/ again did not close the sheet ($changed pixels still differ)"

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
echo "menu dialog test passed"
