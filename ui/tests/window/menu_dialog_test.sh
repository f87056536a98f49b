#!/usr/bin/env bash
# The real program under its own Xvfb display: a click on "Generate" in the menu
# row opens its menu, a click on its first item ("Tone…") opens the "Generate
# Tone" dialog in the middle of the window, and Escape closes it again; the key
# equivalent Ctrl+/ opens and closes the shortcut sheet. Then the dialogs act:
# "Generate Tone" (where a headless frame of the same size draws it) makes a
# track with its waveform, which plays into the sound server's default sink
# as a 440 Hz sine of amplitude 0.4 from the clip's start; Effect > Amplify… >
# "Apply Amplify" makes it 3 dB louder there and Edit > Undo takes that back
# (after each play, Space and Home typed while the program is busy both act:
# every play starts at the clip's start); with the project empty again, the timeline's "Load 3-Track Demo" shows three
# rows.
#   menu_dialog_test.sh <quillet executable> <layout probe>
# Every step waits for what it needs on screen, with generous time-outs: CI
# machines are small and busy.
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init menu_dialog parec pactl
measure() { python3 "$here/menu_shot.py" "$@"; }
timeline() { python3 "$here/timeline_shot.py" "$@"; }
shot() { python3 "$here/dialog_shot.py" "$@"; }

wt_probe_layout "$probe" 1400 860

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

# 2. A click on the title opens the menu; its first item is "Tone…". Under
#    the closed menu the first ink is the transport row's tool buttons: the
#    menu is open once the first ink row is another.
closed_y=$(measure item "$work/before.png" "$x" "$y" "$generate_x")
xdotool mousemove "$generate_x" "$row_y"
sleep 0.2
xdotool click 1
item_y=-1
for _ in $(seq 120); do
  wt_shot shot
  item_y=$(measure item "$work/shot.png" "$x" "$y" "$generate_x")
  [ "$item_y" != -1 ] && [ "$item_y" != "$closed_y" ] && break
  item_y=-1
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

[ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not the probe's 1400x860"
rows_x=$((x + $(pos rows 2)))
rows_y=$((y + $(pos rows 3)))
rows_h=$((h - $(pos rows 3) - 60))
count_rows() {
  local want=$1 _
  rows=0
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    read -r rows _ <<<"$(timeline stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
    [ "$rows" -ge "$want" ] && return 0
    sleep 0.5
  done
  return 1
}

# Picks a menu item that opens a dialog and waits for the dialog in the middle
# of the window; a busy machine can drop the pick, so up to three tries.
open_dialog_from_menu() {
  local attempt _ changed
  for attempt in 1 2 3; do
    # The reference shows the middle at rest (a menu or dialog before it gone).
    wt_wait_still "$box_x" "$box_y" 400 240 || fail "the middle of the window never came to rest"
    cp "$work/shot.png" "$work/reference.png"
    wt_pick_item "$1" "$2"
    for _ in $(seq 40); do
      sleep 0.5
      wt_shot shot
      read -r changed _ _ <<<"$(measure diff "$work/reference.png" "$work/shot.png" "$box_x" "$box_y" 400 240)"
      [ "$changed" -gt 1500 ] && return 0
    done
    echo "menu $1 item $2: no dialog after attempt $attempt"
    xdotool key Escape
  done
  fail "menu $1 item $2 never opened its dialog"
}

# 6. Generate > Tone… again, and its main button: a track of 4 s of tone with
#    its waveform in the lane.
open_dialog_from_menu 4 0
wt_point_and_click $((x + $(pos generate_tone 2))) $((y + $(pos generate_tone 3)))
wt_wait_log "Generated 'Tone 440Hz' (4.00s)" || fail "Generate Tone made no track"
waveform_shown() {
  read -r rows _ <<<"$(timeline stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
  ink=$(timeline ink "$work/shot.png" $((rows_x + 243)) "$rows_y" 500 100)
  [ "$rows" -ge 1 ] && [ "$ink" -gt 400 ]
}
wt_poll waveform_shown || fail "no track row with a waveform after generating ($rows rows, $ink ink pixels)"
cp "$work/shot.png" "$work/tone.png"

# Plays the project from its start into the default sink (Space), recording
# the sink's monitor, until half a second after the sound began; then pauses
# (Space) and goes back to the start (Home), both keys typed while the program
# is busy (stopped): it takes both, in order, and draws the playhead at the
# start again. Sets tone: onset frame, rising (1 when the first samples rise
# from zero, as a sine from its phase 0), peak, frequency.
sink=$(pactl get-default-sink)
tone=()
# The playhead's orange in the track's row, right of the clip's first fifth of
# a second (the row only: the Amplify dialog's slider below is orange too).
playhead_away() { [ "$(timeline orange "$work/shot.png" $((rows_x + 262)) "$rows_y" 600 100)" -gt 20 ]; }
playhead_at_start() { ! playhead_away; }
play_and_measure() {
  local capture="$work/$1.f32" _ parec_pid frames
  parec -d "$sink.monitor" --raw --format=float32le --rate=48000 --channels=2 >"$capture" &
  parec_pid=$!
  for _ in $(seq 40); do
    [ -s "$capture" ] && break
    sleep 0.1
  done
  xdotool key space
  tone=(-1)
  for _ in $(seq 80); do
    sleep 0.25
    frames=$(($(stat -c %s "$capture") / 8))
    read -r -a tone <<<"$(shot tone "$capture" 48000)"
    [ "${tone[0]}" -ge 0 ] && [ "$frames" -gt $((tone[0] + 24000)) ] && break
  done
  kill "$parec_pid" 2>/dev/null || true
  wait "$parec_pid" 2>/dev/null || true
  kill -STOP "$app_pid"
  wt_shot shot
  if ! playhead_away; then
    kill -CONT "$app_pid"
    fail "$1: while playing, the playhead is not drawn away from the start"
  fi
  xdotool key space Home
  kill -CONT "$app_pid"
  wt_poll playhead_at_start || fail "$1: after Space and Home typed ahead the playhead is not at the start"
  read -r -a tone <<<"$(shot tone "$capture" 48000)"
  echo "$1: onset ${tone[0]}, rising ${tone[1]:-}, peak ${tone[2]:-}, ${tone[3]:-} Hz"
  [ "${tone[0]}" -ge 0 ] || fail "$1: the sink's monitor stayed silent"
}
# near VALUE WANT TOLERANCE
near() { python3 -c "import sys; sys.exit(0 if abs($1 - $2) <= $3 else 1)"; }

# 7. Played from its start: a 440 Hz sine of amplitude 0.4, rising from zero.
play_and_measure tone
[ "${tone[1]}" = 1 ] || fail "the tone does not start at its phase 0 (the clip's start)"
near "${tone[2]}" 0.4 0.01 || fail "the tone's amplitude is ${tone[2]}, not 0.4"
near "${tone[3]}" 440 3 || fail "the tone's frequency is ${tone[3]} Hz, not 440"
plain=${tone[2]}

# 8. Effect > Amplify (dB)… and "Apply Amplify": 3 dB louder; Edit > Undo
#    (its key) brings the level back.
#    The Effect menu's separators confuse the item finder, so Amplify's row is
#    the found row nearest 124 pixels under the first (seven rows and three
#    separators of the menu's fixed layout).
wt_open_menu 3
amplify_index=$(printf '%s\n' "${menu_items[@]}" |
  awk -v want=$((menu_items[0] + 124)) '{ d = $1 - want; if (d < 0) d = -d;
    if (NR == 1 || d < best) { best = d; i = NR - 1 } } END { print i }')
xdotool key Escape
open_dialog_from_menu 3 "$amplify_index"
wt_point_and_click $((x + $(pos apply_amplify 2))) $((y + $(pos apply_amplify 3)))
wt_wait_log "Applied 'Amplify'." || fail "Apply Amplify did not apply"
play_and_measure amplified
gain=$(python3 -c "import math; print(round(20 * math.log10(${tone[2]} / $plain), 3))")
near "$gain" 3.0 0.1 || fail "Amplify changed the level by $gain dB, not 3"
[ "${tone[1]}" = 1 ] || fail "amplified: the tone does not start at its phase 0 (the clip's start)"
xdotool key ctrl+z
wt_wait_log "quillet::status: Undo" || fail "Undo did not run"
play_and_measure undone
near "${tone[2]}" "$plain" 0.005 || fail "after Undo the level is ${tone[2]}, not $plain"
[ "${tone[1]}" = 1 ] || fail "after Undo: the tone does not start at its phase 0 (the clip's start)"

# 9. Undo again: the project is empty, and the timeline's empty state offers
#    "Load 3-Track Demo" (right of the dark "Open Audio File…" button): three
#    rows.
undos=$(grep -c "quillet::status: Undo$" "$work/app.log" || true)
xdotool key ctrl+z
for _ in $(seq 40); do
  [ "$(grep -c "quillet::status: Undo$" "$work/app.log" || true)" -gt "$undos" ] && break
  sleep 0.25
done
# The status line is logged before its frame is shown: the button is looked
# for once the track's row has gone from the screen (the clip's dark waveform
# band would read as a filled button).
button=(-1)
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  read -r rows _ <<<"$(timeline stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
  if [ "$rows" = 0 ]; then
    read -r -a button <<<"$(shot filled "$work/shot.png" $((rows_x + 242)) "$rows_y" 800 "$rows_h")"
    [ "${button[0]}" -ge 0 ] && break
  fi
  sleep 0.5
done
[ "${button[0]}" -ge 0 ] || fail "the empty timeline shows no \"Open Audio File…\" button"
loaded=0
for attempt in 1 2 3; do
  wt_point_and_click $((button[2] + 6 + 30)) $(((button[1] + button[3]) / 2))
  wt_wait_log "Loaded 3-Track Demo. Press Space to play." 40 && { loaded=1; break; }
  echo "Load 3-Track Demo: nothing after attempt $attempt"
done
[ "$loaded" = 1 ] || fail "the demo did not load"
count_rows 3 || fail "expected 3 track rows after the demo, found $rows"
[ "$rows" = 3 ] || fail "expected 3 track rows after the demo, found $rows"

wt_stop_app
echo "menu dialog test passed"
