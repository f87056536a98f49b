#!/usr/bin/env bash
# The real program in English under its own Xvfb display, with names of the
# user's own.
#  1. Two WAV files imported one after the other, named "日本語トラック 한국어"
#     and "??????? ???": the first track's header draws its name with glyphs
#     of its own. With the interface's Latin fonts alone it read
#     "??????? ???", the very pixels of the second track's name.
#  2. Characters beyond U+FFFF typed with xdotool as a keyboard types them:
#     " 🎵" at the end of the first track's name, " 🎸" at the end of a
#     marker's name in its dialog (Enter applies it). The status line names
#     the marker as typed, and the project saved through the File menu holds
#     both names as typed: nothing became U+FFFD.
#   user_names_window_test.sh <quillet executable> <layout probe>
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init user_names sox
measure() { python3 "$here/timeline_shot.py" "$@"; }
text() { python3 "$here/text_shot.py" "$@"; }
manifest() { python3 "$here/project_manifest.py" "$@"; }

east_asian="日本語トラック 한국어"
marks="??????? ???"
wt_seed_config "$work/config"
wt_probe_layout "$probe" 1400 860
sox -n -r 48000 -c 2 -b 16 "$work/$east_asian.wav" synth 2 sine 330 gain -6
sox -n -r 48000 -c 2 -b 16 "$work/$marks.wav" synth 2 sine 440 gain -6
wt_zenity_stand_in
wt_start_xvfb
wt_bind_chars "🎵🎸"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y
[ "$win_w" = 1400 ] && [ "$win_h" = 860 ] || fail "window is ${win_w}x${win_h}, not the probe's 1400x860"
rows_x=$((x + $(pos rows 2)))
rows_y=$((y + $(pos rows 3)))
rows_h=$(($(pos footer 3) - $(pos rows 3)))
ruler_y=$((y + $(pos panel 3)))
x0=$((rows_x + 242))

# focus_text_field X Y: a press and a release in frames of their own on a
# text field, until its text cursor shows (a busy machine can drop a click).
focus_text_field() {
  local fx=$1 fy=$2 changed _ attempt
  for attempt in 1 2 3; do
    xdotool mousemove "$fx" "$fy"
    sleep 0.4
    xdotool mousemove_relative 1 0
    sleep 0.6
    wt_shot before_focus
    xdotool mousedown 1
    sleep 0.3
    xdotool mouseup 1
    for _ in $(seq 20); do
      wt_shot shot
      read -r changed _ _ <<<"$(wt_diff "$work/before_focus.png" \
        "$work/shot.png" $((fx - 130)) $((fy - 10)) 260 20)"
      [ "$changed" -gt 8 ] && return 0
      sleep 0.25
    done
    echo "the text field at $fx,$fy shows no cursor after attempt $attempt"
  done
  fail "the text field at $fx,$fy took no focus"
}

wt_menu_titles
for name in "$east_asian" "$marks"; do
  wt_zenity_answer "$work/$name.wav"
  wt_pick_item_for_dialog 1 3
  wt_wait_log "Imported '$name' (" || fail "'$name' was not imported"
done

# 1. The name fields: 12 points into the header, 6 below the row's top, 18
#    high. The first name has its own glyphs once a frame has asked for them.
t1=0 t2=0 ink1=0 ink2=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  read -r rows t1 _ t2 _ <<<"$(measure stripes "$work/shot.png" "$rows_x" "$rows_y" "$rows_h")"
  if [ "$rows" = 2 ]; then
    ink1=$(text ink "$work/shot.png" $((rows_x + 12)) $((t1 + 6)) 140 18)
    ink2=$(text ink "$work/shot.png" $((rows_x + 12)) $((t2 + 6)) 140 18)
    [ "$ink2" -gt 50 ] && [ $((ink1 * 2)) -gt $((ink2 * 3)) ] && break
  fi
  sleep 0.5
done
cp "$work/shot.png" "$work/names.png"
[ "$rows" = 2 ] || fail "$rows track rows, not 2"
[ "$ink2" -gt 50 ] || fail "no name drawn in the second header ($ink2 pixels of ink)"
[ $((ink1 * 2)) -gt $((ink2 * 3)) ] ||
  fail "the Japanese and Korean name has $ink1 pixels of ink, the question marks $ink2: drawn as '?'"
echo "the East Asian name has $ink1 pixels of ink, the question marks $ink2"

# 2a. " 🎵" typed at the end of the first track's name; a click below the
#     rows leaves the field.
#     The click must be a frame's own: one that shares a frame with the next
#     click (the menu's) is lost, and the Edit menu would open with the field
#     still active. So it waits for the field to show the text, and once
#     clicked for the field to change again (its cursor gone).
name_field=($((rows_x + 12)) $((t1 + 6)) 200 18)
focus_text_field $((rows_x + 140)) $((t1 + 15))
cp "$work/shot.png" "$work/name_focused.png"
xdotool key End
xdotool type --delay 120 " 🎵"
name_typed() {
  local changed
  read -r changed _ _ <<<"$(wt_diff "$work/name_focused.png" \
    "$work/shot.png" "${name_field[@]}")"
  [ "$changed" -gt 20 ]
}
wt_until "' 🎵' typed into the track's name does not show" name_typed
wt_wait_still "${name_field[@]}" || fail "the track's name field never came to rest"
cp "$work/shot.png" "$work/name_typed.png"
# The active field keeps its caret: an idle window draws a frame only every
# second and a half, and a caret blinking at its own pace would be caught off
# in some of them (gone for seconds, and a field left would look the same as
# one still active). Sixteen polls span several idle frames.
for _ in $(seq 16); do
  sleep 0.5
  wt_shot shot
  read -r changed _ _ <<<"$(wt_diff "$work/name_typed.png" "$work/shot.png" "${name_field[@]}")"
  [ "$changed" -le 3 ] || {
    cp "$work/shot.png" "$work/caret_gone.png"
    fail "the caret of the active name field came and went ($changed pixels)"
  }
done
left=0
for attempt in 1 2 3; do
  wt_point_and_click $((rows_x + 100)) $((t2 + 200))
  POLLS=30 wt_changed name_typed "${name_field[@]}" 3 && { left=1; break; }
  echo "the click below the rows left the name field active (attempt $attempt)"
done
[ "$left" = 1 ] || fail "a click below the rows did not leave the track's name field"

# 2b. A marker at the playhead (the start), its dialog opened by a right
#     click on its flag; " 🎸" typed at the end of its name, Enter. Enter
#     reaches the program while it is stopped, as when it is busy drawing: the
#     key's press and release arrive between the same two frames, and the
#     field must still take it.
wt_pick_row 2 14
wt_wait_log "quillet::status: Added marker" || fail "no marker was added"
field_x=$((x + $(pos edit_marker_field 2)))
field_y=$((y + $(pos edit_marker_field 3)))
wt_rest before_dialog $((field_x - 100)) $((field_y - 12)) 200 24
opened=0
for attempt in 1 2 3; do
  wt_point_and_click $((x0 + 8)) $((ruler_y + 8)) 3
  POLLS=30 wt_changed before_dialog $((field_x - 100)) $((field_y - 12)) 200 24 200 &&
    { opened=1; break; }
  echo "the right click on the marker opened nothing (attempt $attempt)"
done
[ "$opened" = 1 ] || fail "the Edit Marker dialog did not open"
focus_text_field "$field_x" "$field_y"
cp "$work/shot.png" "$work/focused.png"
xdotool key End
xdotool type --delay 120 " 🎸"
typed() {
  local changed
  read -r changed _ _ <<<"$(wt_diff "$work/focused.png" \
    "$work/shot.png" $((field_x - 125)) $((field_y - 10)) 250 20)"
  [ "$changed" -gt 20 ]
}
wt_until "' 🎸' typed into the marker's name does not show" typed
kill -STOP "$app_pid"
xdotool key Return
kill -CONT "$app_pid"
wt_wait_log "Renamed marker → 'M1 🎸'." || fail "the marker was not renamed to 'M1 🎸'"
grep -q "�" "$work/app.log" && fail "the log holds U+FFFD"

wt_zenity_answer "$work/names"
wt_pick_item_for_dialog 1 6
wt_wait_log "Saved project 'names.quillet'" || fail "the project was not saved"
tracks=$(manifest tracks "$work/names.quillet")
markers=$(manifest markers "$work/names.quillet")
echo "$tracks"
echo "$markers"
grep -qxF "track 0 $east_asian 🎵" <<<"$tracks" || fail "the first track is not saved as '$east_asian 🎵'"
grep -qxF "track 1 $marks" <<<"$tracks" || fail "the second track is not saved as '$marks'"
grep -qxF "marker 0 M1 🎸" <<<"$markers" || fail "the marker is not saved as 'M1 🎸'"

wt_stop_app
echo "user names window test passed"
