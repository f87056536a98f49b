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
wt_init keyboard sox setxkbmap parec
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
# The middle of the window, where the sheet opens and the clip lies.
box=($((x + w / 2 - 340)) $((y + h / 2 - 260)) 680 520)
changed_since() {  # changed_since BEFORE MIN: the last shot's middle differs
  local changed
  read -r changed _ _ <<<"$(measure diff "$work/$1.png" "$work/shot.png" "${box[@]}")"
  [ "$changed" -gt "$2" ]
}
wt_rest empty "${box[@]}"

xdotool key ctrl+i
wt_wait_log "Imported 'tone' (" || fail "the file was not imported through Ctrl+I"

# 1. The sheet in the middle of the window, and Escape. The shot without the
#    sheet shows the imported clip.
sheet_shown() { changed_since closed 20000; }
wait_sheet() {  # wait_sheet shown|hidden
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    if [ "$1" = shown ]; then sheet_shown && return 0; else sheet_shown || return 0; fi
    sleep 0.5
  done
  return 1
}
wt_changed empty "${box[@]}" 2000 || fail "the imported clip is not drawn"
cp "$work/shot.png" "$work/closed.png"
xdotool key ctrl+slash
wait_sheet shown || fail "Ctrl+/ did not open the shortcut sheet"
cp "$work/shot.png" "$work/sheet.png"
xdotool key Escape
wait_sheet hidden || fail "Escape did not close the shortcut sheet"

# 2. Space plays into the default sink, and pauses again.
sink=$(pactl get-default-sink)
parec -d "$sink.monitor" --raw --format=float32le --rate=48000 --channels=2 >"$work/capture.f32" &
parec_pid=$!
wt_wait_size "$work/capture.f32" 8 || fail "no capture of the sink's monitor"
xdotool key space
# Plays until the monitor has carried the tone for a second.
monitor_peak() {
  python3 -c '
import array, sys
a = array.array("f")
with open(sys.argv[1], "rb") as f:
  data = f.read()
a.frombytes(data[: len(data) // 4 * 4])
loud = [i for i, v in enumerate(a) if abs(v) > 0.05]
print(int(max((abs(v) for v in a), default=0.0) * 1000), (len(a) - loud[0]) // 2 if loud else 0)' "$work/capture.f32"
}
for _ in $(seq 240); do
  read -r peak heard <<<"$(monitor_peak)"
  [ "$peak" -gt 50 ] && [ "$heard" -ge 48000 ] && break
  sleep 0.25
done
[ "$peak" -gt 50 ] || fail "Space played nothing into the sink (peak $peak/1000)"
# Space again pauses: the sink falls silent.
xdotool key space
tail_peak() {
  python3 -c '
import array, os, sys
with open(sys.argv[1], "rb") as f:
    f.seek(max(os.path.getsize(sys.argv[1]) // 8 * 8 - 9600 * 8, 0))
    data = f.read(9600 * 8)
a = array.array("f")
a.frombytes(data[: len(data) // 4 * 4])
print(int(max((abs(v) for v in a), default=0.0) * 1000))' "$work/capture.f32"
}
for _ in $(seq 240); do
  [ "$(tail_peak)" -lt 1 ] && break
  sleep 0.25
done
[ "$(tail_peak)" -lt 1 ] || fail "Space did not pause the playback"
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
echo "Space played: monitor peak $peak/1000"

# 3. Two edits (markers at the playhead), then one Ctrl+Z.
xdotool key m
wt_wait_log "Added marker 'M1'" || fail "M added no marker"
xdotool key m
wt_wait_log "Added marker 'M2'" || fail "the second M added no marker"
xdotool key ctrl+z
wt_wait_log "quillet::status: Undo" || fail "Ctrl+Z did not undo"

# 4. S splits the clip under the playhead. Keys are handled in order, so by
#    the split's status line a second undo of the same Ctrl+Z would be logged.
xdotool key s
wt_wait_log "Split clip at playhead." || fail "S did not split"
[ "$(status_lines Undo)" = 1 ] || fail "one Ctrl+Z undid $(status_lines Undo) times"

# 5. A German layout: Right Alt is AltGr.
setxkbmap de
wt_wait_log "Right Alt is AltGr" || fail "the program did not see the German layout's AltGr"
# A selection from 0 to the playhead, so that Alt+L has something to silence;
# the shot without the sheet shows it.
# The selection starts at the lanes' left edge and ends wherever playback
# stopped, so the rectangle watched for it begins left of the lanes.
lanes=($((x + 200)) $((y + h / 2 - 260)) $((w / 2 + 140)) 520)
wt_rest unselected "${lanes[@]}"
xdotool key o
wt_wait_log "quillet::status: Selected 0" || fail "O selected nothing"
wt_changed unselected "${lanes[@]}" 300 || fail "the selection is not drawn"
cp "$work/shot.png" "$work/closed.png"
before_trims=$(status_lines "Trimmed")
before_silence=$(grep -c "quillet::status: .*Silence" "$work/app.log" || true)
# Typed in a row: each key press gets a frame of its own, in order.
xdotool key ISO_Level3_Shift+q ISO_Level3_Shift+l shift+ssharp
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
# Q trims inside a clip: one second past the split, once the playhead is drawn
# there.
wt_rest before_right "${lanes[@]}"
xdotool key Right
wt_changed before_right "${lanes[@]}" 100 || fail "Right did not move the playhead"
xdotool key q
wt_wait_log "Trimmed clip start to playhead." || fail "Q did not trim"

wt_stop_app
echo "keyboard window test passed"
