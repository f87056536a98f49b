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
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init menu_dialog
measure() { python3 "$here/menu_shot.py" "$@"; }

wt_start_xvfb
wt_seed_config "$work/config"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h

# 1. The menu titles are drawn: eight of them, "Generate" the fifth.
wt_menu_titles
titles=("${menu_titles[@]}")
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
  wt_shot shot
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
  wt_shot shot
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
  wt_shot shot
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
  wt_shot shot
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
  wt_shot shot
  read -r changed _ _ <<<"$(measure diff "$work/before.png" "$work/shot.png" "$box_x" "$box_y" 400 240)"
  if [ "$changed" -lt 50 ]; then
    closed=1
    break
  fi
  sleep 0.5
done
[ "$closed" = 1 ] || fail "Ctrl+/ again did not close the sheet ($changed pixels still differ)"

wt_stop_app
echo "menu dialog test passed"
