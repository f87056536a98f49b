#!/usr/bin/env bash
# The keyboard of the real program under its own Xvfb display, with a file
# imported through the stand-in for the file dialog tool:
#  1. Ctrl+/ opens the shortcut sheet, Escape closes it;
#  2. Space plays (the default sink's monitor carries audio) and pauses;
#  3. after two edits one Ctrl+Z undoes exactly one (the Edit menu's key
#     equivalent and the shortcut handler never both act);
#  4. S splits the clip at the playhead;
#  5. with a German layout (setxkbmap de), AltGr+Q (which types "@") trims
#     nothing and AltGr+L silences nothing, while Shift+ß, which types "?",
#     opens the sheet; the left Alt+L and a plain Q still do their work.
#   keyboard_window_test.sh <quillet executable>
# Every step waits for what it needs, by polling the log or the screen.
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init keyboard sox setxkbmap
measure() { python3 "$here/menu_shot.py" "$@"; }
status_lines() { grep -cF -- "quillet::status: $1" "$work/app.log" || true; }

wt_start_xvfb
wt_seed_config "$work/config"
sox -n -r 48000 -c 2 -b 16 "$work/tone.wav" synth 8 sine 330 gain -6
wt_zenity_stand_in
wt_zenity_answer "$work/tone.wav"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
# The keyboard goes to the window: the pointer over the status bar, the focus set.
xdotool mousemove $((x + w / 2)) $((y + h - 12))
xdotool windowfocus --sync "$win_id" 2>/dev/null || true
wt_menu_titles

xdotool key ctrl+i
wt_wait_log "Imported 'tone' (" || fail "the file was not imported through Ctrl+I"

# 1. The sheet in the middle of the window, and Escape.
box_x=$((x + w / 2 - 340)) box_y=$((y + h / 2 - 260))
sheet_shown() {
  local changed
  read -r changed _ _ <<<"$(measure diff "$work/closed.png" "$work/shot.png" "$box_x" "$box_y" 680 520)"
  [ "$changed" -gt 20000 ]
}
wait_sheet() {  # wait_sheet shown|hidden
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    if [ "$1" = shown ]; then sheet_shown && return 0; else sheet_shown || return 0; fi
    sleep 0.5
  done
  return 1
}
sleep 1
wt_shot closed
xdotool key ctrl+slash
wait_sheet shown || fail "Ctrl+/ did not open the shortcut sheet"
cp "$work/shot.png" "$work/sheet.png"
xdotool key Escape
wait_sheet hidden || fail "Escape did not close the shortcut sheet"

# 2. Space plays into the default sink, and pauses again.
if command -v parec >/dev/null && pactl info >/dev/null 2>&1; then
  sink=$(pactl get-default-sink)
  parec -d "$sink.monitor" --raw --format=float32le --rate=48000 --channels=2 >"$work/capture.f32" &
  parec_pid=$!
  xdotool key space
  sleep 2
  xdotool key space
  sleep 0.5
  kill "$parec_pid" 2>/dev/null || true
  wait "$parec_pid" 2>/dev/null || true
  peak=$(python3 -c '
import array, sys
a = array.array("f")
with open(sys.argv[1], "rb") as f:
    data = f.read()
a.frombytes(data[: len(data) // 4 * 4])
print(int(max((abs(v) for v in a), default=0.0) * 1000))' "$work/capture.f32")
  [ "$peak" -gt 50 ] || fail "Space played nothing into the sink (peak $peak/1000)"
  echo "Space played: monitor peak $peak/1000"
else
  echo "no sound server: Space is not measured; the playhead is moved instead"
  xdotool key Right
fi

# 3. Two edits (markers at the playhead), then one Ctrl+Z.
xdotool key m
wt_wait_log "Added marker 'M1'" || fail "M added no marker"
xdotool key m
wt_wait_log "Added marker 'M2'" || fail "the second M added no marker"
xdotool key ctrl+z
wt_wait_log "quillet::status: Undo" || fail "Ctrl+Z did not undo"
sleep 1.5
[ "$(status_lines Undo)" = 1 ] || fail "one Ctrl+Z undid $(status_lines Undo) times"

# 4. S splits the clip under the playhead.
xdotool key s
wt_wait_log "Split clip at playhead." || fail "S did not split"

# 5. A German layout: Right Alt is AltGr.
setxkbmap de
wt_wait_log "Right Alt is AltGr" || fail "the program did not see the German layout's AltGr"
# A selection from 0 to the playhead, so that Alt+L has something to silence.
xdotool key o
wt_wait_log "quillet::status: Selected 0" || fail "O selected nothing"
before_trims=$(status_lines "Trimmed")
before_silence=$(grep -c "quillet::status: .*Silence" "$work/app.log" || true)
wt_shot closed
# One key a frame: the handler runs one action per frame, and the sheet toggle
# in the same frame would hide what AltGr+Q did.
xdotool key ISO_Level3_Shift+q
sleep 1
xdotool key ISO_Level3_Shift+l
sleep 1
xdotool key shift+ssharp
wait_sheet shown || fail "Shift+ß (typing ?) did not open the sheet"
[ "$(status_lines "Trimmed")" = "$before_trims" ] || fail "AltGr+Q trimmed a clip"
[ "$(grep -c "quillet::status: .*Silence" "$work/app.log" || true)" = "$before_silence" ] ||
  fail "AltGr+L silenced the selection"
xdotool key Escape
wait_sheet hidden || fail "Escape did not close the sheet"
xdotool key alt+l
for _ in $(seq 120); do
  [ "$(grep -c "quillet::status: .*Silence" "$work/app.log" || true)" != "$before_silence" ] && break
  sleep 0.25
done
[ "$(grep -c "quillet::status: .*Silence" "$work/app.log" || true)" != "$before_silence" ] ||
  fail "the left Alt+L did not reach Silence Selection"
# Q trims inside a clip: one second past the split.
xdotool key Right
sleep 1
xdotool key q
wt_wait_log "Trimmed clip start to playhead." || fail "Q did not trim"

wt_stop_app
echo "keyboard window test passed"
