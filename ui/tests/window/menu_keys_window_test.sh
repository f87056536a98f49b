#!/usr/bin/env bash
# The menu row of the real program under its own Xvfb display, from the
# keyboard and during the quick setup:
#  1. F10 opens the first menu with its first item highlighted; Down moves the
#     highlight; Escape closes the menu.
#  2. F10, Right, Right, Down, Enter: the Edit menu's first enabled item is
#     passed over for the next one, Add Marker at Playhead, which runs.
#  3. A first run: while the quick setup is open, a click on Generate > Tone…
#     opens no dialog in the wizard's place (its English row stays chosen,
#     where the layout probe puts it). Escape closes the menu only, and the
#     wizard goes on to write its choices.
#   menu_keys_window_test.sh <quillet executable> <layout probe>
# Every step waits for what it needs, by polling the screen, the log or the
# files.
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init menu_keys
measure() { python3 "$here/menu_shot.py" "$@"; }
# changed A B X Y W H: pixels that differ between two shots in a rectangle.
changed() { measure diff "$work/$1.png" "$work/$2.png" "$3" "$4" "$5" "$6" | awk '{print $1}'; }
wt_start_xvfb

# ---- 1 and 2. The menus from the keyboard ----
wt_seed_config "$work/config"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
# The pointer rests over the status bar: moving it would hand the menus back
# to the pointer.
xdotool mousemove $((x + w / 2)) $((y + h - 12))
xdotool windowfocus --sync "$win_id" 2>/dev/null || true
wt_menu_titles
wt_shot closed
cp "$work/closed.png" "$work/menu_before.png"
first=${menu_titles[0]}

xdotool key F10
POLLS=120 wt_menu_items "$first" || fail "F10 opened no menu under the first title"
cp "$work/shot.png" "$work/f10.png"
[ "${#menu_items[@]}" -ge 3 ] || fail "the first menu shows ${#menu_items[@]} items"
row0=${menu_items[0]}
# The first item is highlighted: its row differs from the same row of the
# menu once Down moved the highlight on.
xdotool key Down
highlight_moved() { [ "$(changed f10 shot $((first - 20)) $((row0 - 6)) 160 12)" -gt 300 ]; }
wt_until "Down did not move the highlight off the first item" highlight_moved
cp "$work/shot.png" "$work/down.png"
xdotool key Escape
# The first menu is long: it reaches down over the empty track column, where
# nothing else changes (the marker and the undo button do so elsewhere).
menu_closed() { [ "$(changed closed shot $((first - 20)) $((y + 150)) 200 120)" -lt 200 ]; }
wt_until "Escape did not close the menu" menu_closed
echo "F10 opened the first menu, Down moved its highlight, Escape closed it"

# Right, Right: Edit. Its first enabled item is Paste at Playhead (nothing to
# undo, no selection, no track); Down passes the disabled ones to Add Marker.
xdotool key F10
xdotool key Right
xdotool key Right
xdotool key Down
xdotool key Return
wt_wait_log "Added marker 'M1'" || fail "F10, Right, Right, Down, Enter did not add a marker"
wt_until "the menu stayed open after Enter" menu_closed
wt_stop_app

# ---- 3. The quick setup locks the menus' items ----
mkdir -p "$work/first" "$work/probe_first"
XDG_CONFIG_HOME="$work/probe_first" LANG=en_US.UTF-8 ASAN_OPTIONS="detect_leaks=0" \
  SDL_VIDEODRIVER=dummy "$probe" 1400 860 >"$work/first.layout" 2>"$work/probe.log" ||
  { cat "$work/probe.log"; fail "the layout probe failed"; }
ex=$(awk '$1=="qs_lang_1_left" {print $2}' "$work/first.layout")
ey=$(awk '$1=="qs_lang_1_left" {print $3}' "$work/first.layout")
[ -n "$ex" ] && [ -n "$ey" ] || fail "the layout probe shows no quick setup"
WT_CONFIG="$work/first" LANG=en_US.UTF-8 wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
[ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not the probe's 1400x860"
xdotool mousemove $((x + w - 60)) $((y + 12))
# The wizard shows with its English row chosen (blue).
wizard_shown() {
  local r g b
  read -r r g b _ <<<"$(python3 "$here/onboarding_shot.py" mean "$work/shot.png" \
    $((x + ex + 2)) $((y + ey - 4)) 6 8)"
  [ "$b" -gt 200 ] && [ "$r" -lt 90 ]
}
wt_until "no quick setup on a first run" wizard_shown
wt_menu_titles
# Generate > Tone…, its first item.
wt_pick_item 4 0
# Pointing at File switches the open menu there: that frame came after the
# click's. Had the click run Tone…, no menu would be open to switch.
xdotool mousemove "${menu_titles[1]}" $((y + 12))
POLLS=60 wt_menu_items "${menu_titles[1]}" || fail "no menu open after the click on Generate > Tone…"
cp "$work/shot.png" "$work/locked_menu.png"
wizard_shown || fail "the click on Generate > Tone… replaced the quick setup"
xdotool key Escape
file_menu_closed() { [ "$(changed menu_before shot "${menu_titles[1]}" $((y + 30)) 120 60)" -lt 200 ]; }
wt_until "Escape did not close the menu over the quick setup" file_menu_closed
wizard_shown || fail "Escape closed the quick setup, not the menu"
# The wizard still has the keys: three Enters take the language, the keymap
# and the theme and finish it, writing the choices.
# Each Return once the page before it is drawn at rest, and the next only
# once the page has changed: two keys in one busy frame would take one step.
wizard=($((x + 100)) $((y + 80)) $((w - 200)) $((h - 160)))
for step in language keymap; do
  wt_rest "before_$step" "${wizard[@]}"
  xdotool key Return
  wt_changed "before_$step" "${wizard[@]}" || fail "Return did not take the quick setup's $step"
done
xdotool key Return
for _ in $(seq 120); do
  [ -f "$work/first/quillet/language.txt" ] && break
  sleep 0.25
done
[ "$(cat "$work/first/quillet/language.txt" 2>/dev/null)" = en ] ||
  fail "the quick setup wrote no language after the menu click"
wt_stop_app
echo "menu keys window test passed"
