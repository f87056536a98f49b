#!/usr/bin/env bash
# The FX panel in the real program, under its own Xvfb display and the private
# sound server: a quiet 1 kHz tone imported through the File menu plays; the
# track's FX chip shows its page; the EQ is switched on and its mid handle
# dragged upwards, at the positions a headless frame of the same size gives.
# What the sink's monitor carries at 1 kHz rises by the response of the EQ
# saved through the menu, within 0.3 dB; Edit > Undo brings the earlier level
# back, and the curve is drawn in `accent` throughout.
#   fx_panel_window_test.sh <quillet> <fx panel probe> <timeline layout probe>
set -euo pipefail
quillet=$1
probe=$2
timeline_probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init fx_panel sox parec pactl
shot() { python3 "$here/fx_panel_shot.py" "$@"; }

wt_seed_config "$work/config"
wt_probe_layout "$probe" layout 1400 860
wt_probe_layout "$timeline_probe" 1400 860

wt_start_xvfb
# Long enough to play on through the slowest menu retries.
sox -n -r 48000 -c 1 -b 16 "$work/Tone.wav" synth 120 sine 1000 gain -26
wt_zenity_stand_in
wt_zenity_answer "$work/Tone.wav"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y
[ "$win_w" = 1400 ] && [ "$win_h" = 860 ] || fail "window is ${win_w}x${win_h}, not the probe's 1400x860"
at() { echo $((x + $(pos "$1" 2))) $((y + $(pos "$1" 3))); }

# 1. Import through the menu; the track's FX chip shows its page. The File
#    menu's items are found first, while nothing busy lies under the menus
#    (items are told apart by their ink; a waveform behind a menu confuses
#    that later). Every menu's first item lies at the same height: Edit's is
#    Undo, dimmed until there is something to undo.
wt_menu_titles
wt_open_menu 1 6
save_item_y=${menu_items[5]}
undo_item_y=${menu_items[0]}
wt_close_menu
wt_pick_item_for_dialog 1 3
wt_wait_log "Imported 'Tone' (" || fail "the tone was not imported"
read -r gx gy gw gh <<<"$(awk '$1=="graph" {print $2, $3, $4, $5}' "$work/layout")"
gx=$((x + gx)) gy=$((y + gy))
# shellcheck disable=SC2046
wt_point_and_click $(at fx_chip)
# The EQ switch is clicked once the page shows the EQ's graph (its grid and
# handles) beside it.
page_shown() { [ "$(python3 "$here/timeline_shot.py" ink "$work/shot.png" "$gx" "$gy" "$gw" "$gh")" -gt 300 ]; }
wt_until "the FX chip did not show the track's page with its EQ" page_shown
# shellcheck disable=SC2046
wt_point_and_click $(at eq_switch)
accent_pixels() { shot colour "$work/$1.png" "$gx" "$gy" "$gw" "$gh" 217 72 15; }
curve_in_accent() { [ "$(accent_pixels shot)" -gt 150 ]; }
wt_until "the EQ curve is not drawn in accent after switching the EQ on" curve_in_accent

# 2. Play, and measure the tone at the sink's monitor.
sink=$(pactl get-default-sink)
# capture NAME: records two seconds of the monitor and sets NAME to the tone's
# level in them.
capture() {
  parec -d "$sink.monitor" --raw --format=float32le --rate=48000 --channels=2 >"$work/$1.f32" &
  local pid=$! got=0
  wt_wait_size "$work/$1.f32" $((2 * 48000 * 8)) && got=1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$got" = 1 ] || fail "the capture of the monitor stopped"
  printf -v "$1" '%s' "$(shot level "$work/$1.f32" 1000)"
}
# capture_until NAME TEST: captures again (up to ten times) until the level
# passes TEST, an awk condition on l: the sound has taken a change in. Then
# NAME is measured on a capture of its own.
capture_until() {
  local attempt probe
  for attempt in $(seq 10); do
    capture probe
    awk -v l="$probe" "BEGIN { exit !($2) }" && { capture "$1"; return 0; }
  done
  fail "the monitor reads $probe dB at 1 kHz, not $2"
}
# shellcheck disable=SC2046
wt_point_and_click $(at play)
capture_until before "l > -40"
awk -v l="$before" 'BEGIN { exit !(l > -40 && l < -20) }' || fail "the tone plays at $before dB"

# 3. Drag the mid handle upwards.
read -r hx hy <<<"$(at eq_mid_handle)"
# The curve's top near the handle, from a shot that shows the curve in accent
# (the graph's live spectrum never rests, the curve does).
curve_top() { shot colour_top "$work/shot.png" $((hx - 12)) "$gy" 24 "$gh" 217 72 15; }
wt_until "the EQ curve is not drawn in accent before the drag" curve_in_accent
flat_top=$(curve_top)
xdotool mousemove "$hx" "$hy"
sleep 0.4
xdotool mousemove_relative 1 0
sleep 0.4
xdotool mousemove "$hx" "$hy" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  sleep 0.1
  xdotool mousemove "$hx" $((hy - 4 * step))
done
sleep 0.3
xdotool mouseup 1
curve_raised() { top=$(curve_top); [ "$top" -ge 0 ] && [ "$top" -lt $((flat_top - 8)) ]; }
wt_poll curve_raised || fail "the drag did not raise the EQ curve (its top at $flat_top, then $top)"
cp "$work/shot.png" "$work/dragged.png"
[ "$(accent_pixels dragged)" -gt 150 ] || fail "the dragged curve is not drawn in accent"
capture_until after "l > $before + 1"

# Pause (the menus answer faster on an idle frame loop), then the EQ as saved
# through the menu.
# shellcheck disable=SC2046
wt_point_and_click $(at play)
wt_zenity_answer "$work/Song"
saved=0
for attempt in 1 2 3; do
  wt_open_menu 1
  xdotool mousemove $((menu_titles[1] + 20)) "$save_item_y"
  sleep 0.3
  xdotool click 1
  wt_wait_log "Saved project 'Song.quillet'" 80 && { saved=1; break; }
  echo "not saved after attempt $attempt"
  xdotool key Escape
done
[ "$saved" = 1 ] || fail "the project was not saved"
read -r response enabled mid_hz mid_db <<<"$(XDG_CONFIG_HOME="$work/probe" ASAN_OPTIONS=detect_leaks=0 \
  "$probe" eq_response "$work/Song.quillet" 1000)"
echo "before $before dB, after $after dB; saved EQ: on $enabled, mid $mid_hz Hz $mid_db dB, response $response dB"
[ "$enabled" = 1 ] || fail "the saved EQ is off"
awk -v b="$before" -v a="$after" -v r="$response" 'BEGIN { exit !(r > 3 && (a - b - r) * (a - b - r) <= 0.09) }' ||
  fail "the level at 1 kHz rose by $(awk -v b="$before" -v a="$after" 'BEGIN{print a-b}') dB, the EQ's response is $response dB"

# 4. Edit > Undo (the drag's one entry) brings the earlier level back. A busy
#    machine may drop the click on the item: try again while no undo ran.
undos() { grep -c "quillet::status: Undo\$" "$work/app.log" || true; }
for attempt in 1 2 3; do
  wt_open_menu 2
  xdotool mousemove $((menu_titles[2] + 20)) "$undo_item_y"
  sleep 0.3
  xdotool click 1
  for _ in $(seq 40); do
    [ "$(undos)" -ge 1 ] && break 2
    sleep 0.25
  done
  echo "no undo after attempt $attempt"
  wt_close_menu
done
[ "$(undos)" = 1 ] || fail "Edit > Undo ran $(undos) times"
# shellcheck disable=SC2046
wt_point_and_click $(at play)
capture_until undone "l < $after - 1"
echo "after the undo: $undone dB"
awk -v b="$before" -v u="$undone" 'BEGIN { exit !((u - b) * (u - b) <= 0.09) }' ||
  fail "after the undo the tone reads $undone dB, before the drag $before dB"
wt_until "after the undo the curve is not drawn in accent" curve_in_accent

wt_stop_app
echo "fx panel window test passed"
