#!/usr/bin/env bash
# The real program under its own Xvfb display shows spectrograms: a 1 kHz tone
# imported through the File menu (a stand-in answers the file dialog), its
# track switched to Spectrogram with the header's view-mode button: once the
# tile has landed, the clip's brightest row lies where the log axis puts
# 1 kHz. In Split view (Alt+V) the waveform lies above the boundary and the
# spectrogram below it. The "Mono" colour map chosen in the side panel's
# "Spectrogram" section paints the clip in greys. A click the program takes
# late, with the pointer already gone, acts where it was made. The mouse wheel
# over the timeline leaves the side panel where it is; over the panel it moves
# the page up, bringing the section's sliders into the window.
#   spectrogram_window_test.sh <quillet executable> <layout probe>
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init spectrogram sox
measure() { python3 "$here/spectrogram_shot.py" "$@"; }

wt_seed_config "$work/config"
wt_probe_layout "$probe" 1400 860
for name in view_spectrogram view_split spectrogram_rect spectrogram_1khz split_wave_rect \
  split_spectrogram_rect split_1khz spectrogram_section lut_mono; do
  [ -n "$(pos "$name" 2)" ] || fail "the layout probe gives no $name"
done

wt_start_xvfb
sox -n -r 48000 -c 1 -b 16 "$work/Tone.wav" synth 3 sine 1000 gain -6
wt_zenity_stand_in
wt_zenity_answer "$work/Tone.wav"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y
[ "$win_w" = 1400 ] && [ "$win_h" = 860 ] || fail "window is ${win_w}x${win_h}, not the probe's 1400x860"
grep -q "48000 Hz" "$work/app.log" || echo "note: the project rate is not 48 kHz; the probe assumed it"

# 1. Import through the File menu; the track to Spectrogram with its header button.
wt_menu_titles
wt_pick_item_for_dialog 1 3
wt_wait_log "Imported 'Tone' (" || fail "the tone was not imported"
# The track's row is drawn, with the header's view-mode buttons.
track_shown() {
  local rows
  read -r rows _ <<<"$(python3 "$here/timeline_shot.py" stripes "$work/shot.png" \
    $((x + $(pos rows 2))) $((y + $(pos rows 3))) 300)"
  [ "$rows" -ge 1 ]
}
wt_until "the imported track is not drawn" track_shown

# click NAME: a click where the probe puts NAME, then the pointer out of the
# way, so no tooltip covers the clip.
click() {
  wt_point_and_click $((x + $(pos "$1" 2))) $((y + $(pos "$1" 3)))
  xdotool mousemove $((x + 700)) $((y + 700))
}

# rect NAME: "x y w h" in screen coordinates.
rect() { echo $((x + $(pos "$1" 2))) $((y + $(pos "$1" 3))) "$(pos "$1" 4)" "$(pos "$1" 5)"; }

# wait_spectrogram RECT_NAME WANT_Y: waits until the rectangle shows a
# spectrogram (mostly dark, one bright row) and echoes "brightest_y dark".
wait_spectrogram() {
  local got=""
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    read -r by dark lum <<<"$(measure rows "$work/shot.png" $(rect "$1"))"
    got="$by $dark $lum"
    if [ "$dark" -gt 500 ] && [ "$lum" -gt 120 ] && [ $((by - $2)) -le 3 ] && [ $((by - $2)) -ge -3 ]; then
      echo "$by $dark"
      return 0
    fi
    sleep 0.5
  done
  echo "$got"
  return 1
}

# 2. The brightest row at 1 kHz on the log axis, within 3 px. Choosing the
#    view again is harmless, so a click a busy machine lost is made again.
want=$((y + $(pos spectrogram_1khz 3)))
shown=0
for attempt in 1 2 3; do
  click view_spectrogram
  if got=$(POLLS=40 wait_spectrogram spectrogram_rect "$want"); then
    shown=1
    break
  fi
  echo "no spectrogram after the click on the view button (attempt $attempt): $got"
done
[ "$shown" = 1 ] ||
  fail "no 1 kHz line where the log axis puts it (y $want): brightest y, dark, luminance = $got"
echo "Spectrogram view: brightest row at $got (1 kHz at $want)"

# 3. Split, from the keyboard (Alt+V steps the current track's view on):
# the waveform above the boundary, the spectrogram below.
xdotool key alt+v
wt_wait_log "Track view mode: Split" || fail "Alt+V did not switch the track to Split"
want=$((y + $(pos split_1khz 3)))
got=$(wait_spectrogram split_spectrogram_rect "$want") ||
  fail "Split view: no spectrogram below the boundary (1 kHz at $want): $got"
read -r _ upper_dark _ <<<"$(measure rows "$work/shot.png" $(rect split_wave_rect))"
[ "$upper_dark" -lt 100 ] || fail "Split view: the upper half is dark ($upper_dark/1000), no waveform"
echo "Split view: spectrogram below ($got), waveform above ($upper_dark/1000 dark)"

# 4. Back to Spectrogram view with a click made while the program is stopped,
#    as when it is busy drawing: the press, the release and the pointer's move
#    away all reach it in one go, and the click still lands on the button it
#    was made on. Then "Spectrogram" in the side panel, then "Mono": the clip
#    turns grey.
xdotool mousemove $((x + $(pos view_spectrogram 2))) $((y + $(pos view_spectrogram 3)))
sleep 0.4
xdotool mousemove_relative 1 0
sleep 0.6
kill -STOP "$app_pid"
xdotool click 1
xdotool mousemove $((x + 700)) $((y + 700))
kill -CONT "$app_pid"
wait_spectrogram spectrogram_rect $((y + $(pos spectrogram_1khz 3))) >/dev/null ||
  fail "back in Spectrogram view: no spectrogram after a click the program took late"
# The card opens below its header and shows the Mono button where the layout
# puts it; a click a busy machine lost is made again.
mono_area() { echo $((x + $(pos lut_mono 2) - 30)) $((y + $(pos lut_mono 3) - 10)) 60 20; }
opened=0
for _ in 1 2 3; do
  wt_rest before_card $(mono_area)
  click spectrogram_section
  if POLLS=40 wt_changed before_card $(mono_area) 20; then
    opened=1
    break
  fi
done
[ "$opened" = 1 ] || fail "the Spectrogram card did not open"
click lut_mono
grey=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  grey=$(measure grey "$work/shot.png" $(rect spectrogram_rect))
  [ "$grey" -gt 980 ] && break
  sleep 0.5
done
[ "$grey" -gt 980 ] || fail "after Mono the clip is not grey: $grey/1000 grey pixels"
echo "Mono: $grey/1000 of the clip's pixels grey"

# 5. The wheel: three notches down over the timeline, then over the side
#    panel. The band measured lies inside the panel's scrolling page.
band() { echo $((x + $(pos spectrogram_section 2) - 10)) $((y + 300)) 200 520; }
wheel_down_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  for _ in 1 2 3; do
    xdotool click 5
    sleep 0.1
  done
}
# The wheel over the timeline, then Right: by the frame that draws the
# playhead a second on, the wheel has been handled.
xdotool mousemove $((x + 700)) $((y + 400))
wt_rest still $(band)
wt_rest clip_still $(rect spectrogram_rect)
wheel_down_at $((x + 700)) $((y + 400))
xdotool key Right
wt_changed clip_still $(rect spectrogram_rect) 20 || fail "Right did not move the playhead over the clip"
moved=$(measure shift "$work/still.png" "$work/shot.png" $(band))
[ "$moved" = 0 ] || fail "the wheel over the timeline moved the side panel by $moved px"
wheel_down_at $((x + $(pos spectrogram_section 2))) $((y + 400))
moved=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  moved=$(measure shift "$work/still.png" "$work/shot.png" $(band))
  [ "$moved" -ge 10 ] && break
  sleep 0.5
done
[ "$moved" -ge 10 ] || fail "the wheel over the side panel moved its page by $moved px"
echo "Wheel over the side panel: the page moved up $moved px"

wt_stop_app
echo "spectrogram window test passed"
