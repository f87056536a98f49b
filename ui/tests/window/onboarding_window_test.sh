#!/usr/bin/env bash
# The onboarding screens of the real program under its own Xvfb display:
#  1. A first run on a Japanese system (LANG=ja_JP.UTF-8, no preference file):
#     the window is dimmed below the undimmed menu row, the quick setup shows
#     with the Japanese row chosen (blue) where the layout puts it, its texts
#     drawn in full-width glyphs. Down, Enter, Down, Enter, Enter choose Chinese,
#     Premiere / Audition and the light theme and start the tour by the tool
#     group; a click still opens a menu of the menu row; Escape ends the tour,
#     writes the marker and leaves the window undimmed.
#  2. "--onboarding" with seeded preferences: the Dark Studio card turns the
#     window dark at once; Escape restores the light theme, and no preference
#     file changed.
#  3. "--tour": a click on the dimmed area outside the card ends the tour and
#     writes the marker.
#   onboarding_window_test.sh <quillet executable> <layout probe>
# Every step waits for what it needs, by polling the screen or the files.
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init onboarding
shot() { python3 "$here/onboarding_shot.py" "$@"; }

# run_probe NAME [LANG] [ARGS...]: the layout of a headless frame with the
# configuration folder $work/NAME.
run_probe() {
  local name=$1 lang=$2
  shift 2
  XDG_CONFIG_HOME="$work/$name" LANG="$lang" ASAN_OPTIONS="detect_leaks=0" SDL_VIDEODRIVER=dummy \
    "$probe" 1400 860 "$@" >"$work/$name.layout" 2>"$work/probe.log" ||
    { cat "$work/probe.log"; fail "the layout probe failed"; }
}
pos() { awk -v k="$2" -v i="$3" '$1==k {print $i}' "$work/$1.layout"; }
# brightness X Y W H of the last shot, window coordinates
brightness() { shot mean "$work/shot.png" $((x + $1)) $((y + $2)) "$3" "$4" | awk '{print $4}'; }
# wait_until DESCRIPTION COMMAND...: polls screenshots until COMMAND succeeds.
wait_until() {
  local what=$1
  shift
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    "$@" && return 0
    sleep 0.5
  done
  fail "$what"
}
# key NAME: a key for the quick setup, once its card has drawn the last one
# (its rows and pages change with every key).
card=(400 150 600 560)
key() {
  wt_rest before_key $((x + card[0])) $((y + card[1])) "${card[2]}" "${card[3]}"
  xdotool key "$1"
  wt_changed before_key $((x + card[0])) $((y + card[1])) "${card[2]}" "${card[3]}" 20 ||
    fail "the quick setup did not answer $1"
}

wt_start_xvfb

# ---- 1. A first run in Japanese ----
mkdir -p "$work/first" "$work/probe_first"
run_probe probe_first ja_JP.UTF-8
WT_CONFIG="$work/first" LANG=ja_JP.UTF-8 wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
[ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not the probe's 1400x860"
xdotool mousemove $((x + w - 60)) $((y + 12))

jx=$(pos probe_first qs_lang_2_left 2) jy=$(pos probe_first qs_lang_2_left 3)
japanese_blue() {
  read -r r g b _ <<<"$(shot mean "$work/shot.png" $((x + jx + 2)) $((y + jy - 4)) 6 8)"
  [ "$b" -gt 200 ] && [ "$r" -lt 90 ] && [ "$g" -gt 70 ] && [ "$g" -lt 140 ]
}
wait_until "no quick setup with the Japanese row chosen" japanese_blue
cp "$work/shot.png" "$work/quick_setup.png"
# The menu row is undimmed; the title row below it lies under the dim layer.
menu_row=$(brightness 900 4 200 14)
title_row=$(brightness 900 30 200 14)
[ "$menu_row" -gt $((title_row + 15)) ] || fail "menu row $menu_row, dimmed title row $title_row"
# The tagline is drawn as wide as the layout measured it: no narrow
# replacement glyphs.
tl=$(pos probe_first qs_tagline_left 2) tr=$(pos probe_first qs_tagline_right 2)
ty=$(pos probe_first qs_tagline_left 3)
read -r ink_l ink_r <<<"$(shot inkspan "$work/shot.png" $((x + tl - 4)) $((y + ty - 6)) $((tr - tl + 8)) 12)"
drawn=$((ink_r - ink_l)) measured=$((tr - tl))
[ "$drawn" -gt $((measured * 85 / 100)) ] && [ "$drawn" -lt $((measured * 115 / 100 + 4)) ] ||
  fail "the tagline is $drawn px wide, the layout measured $measured px"
echo "quick setup: menu row $menu_row, dimmed $title_row; tagline $drawn of $measured px"

key Down
key Return
key Down
key Return
key Return
for _ in $(seq 120); do
  [ -f "$work/first/quillet/language.txt" ] && break
  sleep 0.25
done
[ "$(cat "$work/first/quillet/language.txt" 2>/dev/null)" = zh ] || fail "language.txt: $(cat "$work/first/quillet/language.txt" 2>/dev/null)"
[ "$(cat "$work/first/quillet/keymap.txt")" = premiere ] || fail "keymap.txt: $(cat "$work/first/quillet/keymap.txt")"
[ "$(cat "$work/first/quillet/theme.txt")" = light ] || fail "theme.txt: $(cat "$work/first/quillet/theme.txt")"

# The tour by the tool group: undimmed there, dimmed around it, the card below.
t0x=$(pos probe_first tour_tools_min 2) t0y=$(pos probe_first tour_tools_min 3)
t1x=$(pos probe_first tour_tools_max 2) t1y=$(pos probe_first tour_tools_max 3)
tour_shown() {
  local inside outside card
  inside=$(brightness $((t0x + 4)) $((t0y + 4)) 20 6)
  outside=$(brightness $((t1x + 20)) $((t0y + 4)) 20 6)
  card=$(brightness $(((t0x + t1x) / 2 - 20)) $((t1y + 5 + 14 + 45)) 40 10)
  [ "$inside" -gt $((outside + 60)) ] && [ "$card" -gt $((outside + 60)) ]
}
wait_until "no tour by the tool group" tour_shown
cp "$work/shot.png" "$work/tour.png"
echo "tour: highlight $(brightness $((t0x + 4)) $((t0y + 4)) 20 6), around it $(brightness $((t1x + 20)) $((t0y + 4)) 20 6)"

# The menu row still works while the tour runs; Escape closes the menu only.
wt_menu_titles
wt_open_menu 1
wt_close_menu
[ -f "$work/first/quillet/tour_seen_v1.txt" ] && fail "closing a menu ended the tour"
xdotool key Escape
for _ in $(seq 120); do
  [ -f "$work/first/quillet/tour_seen_v1.txt" ] && break
  sleep 0.25
done
[ "$(cat "$work/first/quillet/tour_seen_v1.txt" 2>/dev/null)" = 1 ] || fail "Escape wrote no tour marker"
undimmed() { [ "$(brightness $((t1x + 20)) $((t0y + 4)) 20 6)" -gt 200 ]; }
wait_until "the window stayed dimmed after the tour" undimmed
wt_stop_app

# ---- 2. --onboarding with seeded preferences ----
for d in second probe_second; do
  wt_seed_config "$work/$d" en
  printf 'light' >"$work/$d/quillet/theme.txt"
  printf 'quillet' >"$work/$d/quillet/keymap.txt"
done
run_probe probe_second en_US.UTF-8 --onboarding
before=$(cd "$work/second/quillet" && ls -l --time-style=+%s.%N && cat ./*)
WT_CONFIG="$work/second" LANG=en_US.UTF-8 wt_start_app "$quillet" --onboarding
wt_wait_window
x=$win_x y=$win_y
dx=$(pos probe_second qs_dark_card 2) dy=$(pos probe_second qs_dark_card 3)
light_menu() { [ "$(brightness 900 4 200 14)" -gt 180 ]; }
dark_menu() { [ "$(brightness 900 4 200 14)" -lt 80 ]; }
# The quick setup is up: the window dimmed below the light menu row.
quick_setup_light() { light_menu && [ "$(brightness 900 4 200 14)" -gt $(($(brightness 900 30 200 14) + 15)) ]; }
wait_until "the quick setup did not show in the light theme" quick_setup_light
wt_point_and_click $((x + dx)) $((y + dy))
wait_until "the Dark Studio card did not turn the window dark" dark_menu
xdotool mousemove $((x + 100)) $((y + 12))
xdotool key Escape
wait_until "Escape did not restore the light theme" light_menu
after=$(cd "$work/second/quillet" && ls -l --time-style=+%s.%N && cat ./*)
[ "$before" = "$after" ] || fail "a preference file changed: $before / $after"
wt_stop_app

# ---- 3. --tour: a click on the dimmed area ends it ----
wt_seed_config "$work/third" en
rm "$work/third/quillet/tour_seen_v1.txt"
WT_CONFIG="$work/third" LANG=en_US.UTF-8 wt_start_app "$quillet" --tour
wt_wait_window
x=$win_x y=$win_y
dimmed() { [ "$(brightness 1000 700 40 20)" -lt 170 ]; }
wait_until "no tour after --tour" dimmed
wt_point_and_click $((x + 1000)) $((y + 700))
for _ in $(seq 120); do
  [ -f "$work/third/quillet/tour_seen_v1.txt" ] && break
  sleep 0.25
done
[ "$(cat "$work/third/quillet/tour_seen_v1.txt" 2>/dev/null)" = 1 ] || fail "a click on the dimmed area wrote no marker"
wt_stop_app
echo "onboarding window test passed"
