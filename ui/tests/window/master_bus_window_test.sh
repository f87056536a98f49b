#!/usr/bin/env bash
# The master bus page in the real program, under its own Xvfb display and the
# private sound server, shown from the Effect menu while a left-only tone plays:
# mono monitoring switched on from the Audio menu puts the tone on the right
# channel of the sink's monitor too; a click on "MONO ON", where a headless
# frame of the same size puts it, takes it off again and the button goes; with
# a full-scale sine added, the goniometer draws its trace in `accent` and the
# true-peak box's outline turns `red`; stopped, "Reset Meters" gives it back
# its `border`.
#   master_bus_window_test.sh <quillet> <fx panel probe> <timeline layout probe>
set -euo pipefail
quillet=$1
probe=$2
timeline_probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init master_bus sox parec pactl
shot() { python3 "$here/fx_panel_shot.py" "$@"; }

wt_seed_config "$work/config"
wt_probe_layout "$probe" master_layout 1400 860
wt_probe_layout "$timeline_probe" 1400 860

wt_start_xvfb
sox -n -r 48000 -c 1 -b 16 "$work/mono.wav" synth 120 sine 1000 gain -12
sox "$work/mono.wav" -c 2 "$work/Left.wav" remix 1 0
sox -n -r 48000 -c 2 -b 16 "$work/Full.wav" synth 120 sine 440
wt_zenity_stand_in
wt_zenity_answer "$work/Left.wav"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y
[ "$win_w" = 1400 ] && [ "$win_h" = 860 ] || fail "window is ${win_w}x${win_h}, not the probe's 1400x860"
at() { echo $((x + $(pos "$1" 2))) $((y + $(pos "$1" 3))); }
rect() { echo $((x + $(pos "$1" 2))) $((y + $(pos "$1" 3))) "$(pos "$1" 4)" "$(pos "$1" 5)"; }

wt_menu_titles
# The items of the File and Audio menus, found while nothing busy lies under
# the menus (items are told apart by their ink; a waveform behind a menu
# confuses that later).
items_of() {
  wt_open_menu "$1" "${2:-2}"
  wt_close_menu
}
items_of 1 4
import_item_y=${menu_items[3]}
items_of 5
mono_item_y=${menu_items[${#menu_items[@]} - 1]}
# pick_import: File > Import Audio Files…, tried again while no dialog comes.
pick_import() {
  local attempt start
  : >"$work/dialog.log"
  for attempt in 1 2 3; do
    wt_open_menu 1
    xdotool mousemove $((menu_titles[1] + 20)) "$import_item_y"
    sleep 0.3
    xdotool click 1
    start=$SECONDS
    while [ $((SECONDS - start)) -lt 20 ]; do
      [ -s "$work/dialog.log" ] && return 0
      sleep 0.25
    done
    echo "no import dialog after attempt $attempt"
    wt_close_menu
  done
  fail "the import dialog never opened"
}
pick_import
wt_wait_log "Imported 'Left' (" || fail "the tone was not imported"
# The master tab from the Effect menu (its second item).
wt_pick_item 3 1
sink=$(pactl get-default-sink)
# capture NAME: records two seconds of the monitor as NAME and sets l and r to
# the tone's level on the left and the right channel.
capture() {
  parec -d "$sink.monitor" --raw --format=float32le --rate=48000 --channels=2 >"$work/$1.f32" &
  local pid=$! got=0
  wt_wait_size "$work/$1.f32" $((2 * 48000 * 8)) && got=1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$got" = 1 ] || fail "the capture of the monitor stopped"
  l=$(shot level "$work/$1.f32" 1000 0)
  r=$(shot level "$work/$1.f32" 1000 1)
}
# capture_until NAME TEST: captures (up to ten times) until the levels pass
# TEST, an awk condition on l and r: the sound has taken a change in.
capture_until() {
  local _
  for _ in $(seq 10); do
    capture "$1"
    awk -v l="$l" -v r="$r" "BEGIN { exit !($2) }" && return 0
  done
  return 1
}
# shellcheck disable=SC2046
wt_point_and_click $(at play)
capture_until stereo "l > -25" || fail "the tone did not play (left $l dB)"
echo "stereo: left $l dB, right $r dB"
awk -v l="$l" -v r="$r" 'BEGIN { exit !(l > -25 && r < -60) }' || fail "the left-only tone reads $l / $r dB"

# 1. Mono monitoring from the Audio menu (its last item). A busy machine may
#    drop the click on the item: pick it again while the right channel stays
#    silent.
on=0
for attempt in 1 2 3; do
  wt_open_menu 5
  xdotool mousemove $((menu_titles[5] + 20)) "$mono_item_y"
  sleep 0.3
  xdotool click 1
  capture_until mono "r > -40" && { on=1; break; }
  echo "mono monitoring not on after attempt $attempt"
  xdotool key Escape
done
echo "mono: left $l dB, right $r dB"
[ "$on" = 1 ] || fail "with mono monitoring on the right channel reads $r dB"

# 2. "MONO ON" where the probe puts it: the right channel falls silent, the
#    button goes.
read -r mx my <<<"$(at mono_on)"
mono_pixels() { shot colour "$work/shot.png" $((mx - 12)) $((my - 5)) 24 10 217 72 15; }
mono_shown() { [ "$(mono_pixels)" -gt 40 ]; }
mono_gone() { [ "$(mono_pixels)" -lt 5 ]; }
wt_until "no MONO ON button at $mx,$my" mono_shown
cp "$work/shot.png" "$work/mono_shown.png"
wt_point_and_click "$mx" "$my"
capture_until back "r < -60" || fail "after MONO ON the right channel still reads $r dB"
echo "back to stereo: left $l dB, right $r dB"
xdotool mousemove $((mx - 200)) $((my + 300))
wt_until "the MONO ON button is still drawn" mono_gone
cp "$work/shot.png" "$work/mono_gone.png"

# 3. A full-scale sine as well: the scope's trace in accent, box 1's outline red.
wt_zenity_answer "$work/Full.wav"
pick_import
wt_wait_log "Imported 'Full' (" || fail "the sine was not imported"
read -r sx sy sw sh <<<"$(rect scope)"
read -r bx by bw bh <<<"$(rect true_peak_box)"
# The box's left edge, clear of its text.
outline_red() { shot reddish "$work/$1.png" $((bx - 1)) $((by + 4)) 4 $((bh - 8)); }
lit=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot loud
  trace=$(shot colour "$work/loud.png" "$sx" "$sy" "$sw" "$sh" 217 72 15)
  red=$(outline_red loud)
  [ "$trace" -gt 60 ] && [ "$red" -gt $((bh / 2)) ] && { lit=1; break; }
  sleep 0.5
done
echo "scope: $trace accent pixels; box outline: $red red pixels"
[ "$lit" = 1 ] || fail "no accent trace ($trace) or no red outline ($red)"

# 4. Stop, then "Reset Meters": the outline is the border again.
# shellcheck disable=SC2046
wt_point_and_click $(at stop)
capture_until stopped "l < -60 && r < -60" || fail "Stop left the monitor at $l / $r dB"
# shellcheck disable=SC2046
wt_point_and_click $(at reset_meters)
wt_wait_log "Reset LUFS & True Peak Hold meters." || fail "no meter reset"
reset=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot reset
  [ "$(outline_red reset)" -lt 2 ] && { reset=1; break; }
  sleep 0.5
done
[ "$reset" = 1 ] || fail "the box outline is still red after the reset"

wt_stop_app
echo "master bus window test passed"
