#!/usr/bin/env bash
# The real program under its own Xvfb display: the title row shows its left
# (Undo, Redo) and right (inspector, theme, device, + AU) button groups; a
# generated track puts the unsaved mark into the title; the theme switch turns
# the window dark.
#   title_bar_window_test.sh <quillet executable>
# Positions follow the title row's fixed layout in a 1400-point-wide window:
# the left group starts 74 points into the row, the right group is laid out
# from the right edge (4 points, the 26-point inspector toggle, 4 of spacing,
# the 26-point theme switch).
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init title_bar
measure() { python3 "$here/menu_shot.py" "$@"; }
# Mean brightness (0..1) of a rectangle of a shot.
brightness() { convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format "%[fx:mean]" info:; }

wt_start_xvfb
wt_seed_config "$work/config"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
[ "$w" = 1400 ] || fail "window is $w wide, not 1400"
row_y=$((y + 24 + 5))

# 1. Both button groups are drawn: ink at the row's left group and right group.
wt_menu_titles
wt_shot empty
left_ink=$(convert "$work/empty.png" -crop "52x22+$((x + 80))+$row_y" +repage -colorspace Gray \
  -format "%[fx:standard_deviation]" info:)
right_ink=$(convert "$work/empty.png" -crop "240x22+$((x + 1394 - 240))+$row_y" +repage \
  -colorspace Gray -format "%[fx:standard_deviation]" info:)
python3 -c "import sys; sys.exit(0 if float('$left_ink') > 0.02 else 1)" ||
  fail "no Undo / Redo buttons drawn (deviation $left_ink)"
python3 -c "import sys; sys.exit(0 if float('$right_ink') > 0.05 else 1)" ||
  fail "no right-hand buttons drawn (deviation $right_ink)"

# 2. Unsaved work: the title gains its mark.
wt_pick_item 4 3
wt_wait_log "Generated 'Silence' (2.00s)" || fail "Generate > Silence made nothing"
marked=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  read -r changed _ _ <<<"$(measure diff "$work/empty.png" "$work/shot.png" "$((x + 500))" "$row_y" 400 22)"
  [ "$changed" -gt 10 ] && { marked=1; break; }
  sleep 0.5
done
[ "$marked" = 1 ] || fail "the title did not change after an edit"

# 3. The theme switch turns the window dark (and back).
before=$(brightness "$work/shot.png" $((x + 400)) $((y + 500)) 500 150)
wt_point_and_click $((x + 1394 - 4 - 26 - 4 - 13)) $((row_y + 11))
dark=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  now=$(brightness "$work/shot.png" $((x + 400)) $((y + 500)) 500 150)
  python3 -c "import sys; sys.exit(0 if float('$now') < float('$before') - 0.3 else 1)" &&
    { dark=1; break; }
  sleep 0.5
done
[ "$dark" = 1 ] || fail "the theme switch did not darken the window ($before → $now)"
grep -qx "dark" "$work/config/quillet/theme.txt" || fail "the dark theme was not remembered"

wt_stop_app
echo "title bar window test passed"
