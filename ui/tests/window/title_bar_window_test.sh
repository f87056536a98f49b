#!/usr/bin/env bash
# The real program under its own Xvfb display and sound server: the title
# row shows its left (Undo, Redo) and right (inspector, theme, device, + LV2)
# button groups; the device menu lists the server's sinks, and choosing the
# 44.1 kHz one remembers it, switches the empty project's rate and plays the
# test chime, left then right, on that sink; an imported file puts the
# unsaved mark into the title; Truncate Silence shows its summary in the
# accent colour, faint (no gap) once "Min Silence" is dragged past the longest
# pause, and shortens the clip when applied; the theme switch turns the window
# dark.
#   title_bar_window_test.sh <quillet executable> <layout probe>
# Positions follow the title row's fixed layout in a 1400-point-wide window:
# the left group starts 74 points into the row, the right group is laid out
# from the right edge (4 points, the 26-point inspector toggle, 4 of spacing,
# the 26-point theme switch, the device group). Dialog positions come from the
# layout probe.
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init title_bar sox parec pactl
measure() { python3 "$here/menu_shot.py" "$@"; }
shot() { python3 "$here/dialog_shot.py" "$@"; }
# Mean brightness (0..1) of a rectangle of a shot.
brightness() { convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format "%[fx:mean]" info:; }

# A tone of 1 s, 1 s of silence, a tone, 1 s of silence, a tone.
sox -n -r 48000 -c 2 -b 16 "$work/Pauses.wav" synth 1 sine 330 gain -6 pad 0 1 : \
  synth 1 sine 330 gain -6 pad 0 1 : synth 1 sine 330 gain -6
wt_zenity_stand_in

wt_probe_layout "$probe" 1400 860

wt_start_xvfb
wt_seed_config "$work/config"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
[ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not the probe's 1400x860"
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

# 2. The device menu, from the device group left of the theme switch: its
#    lines are the settings row, the Test Sound / Refresh row, then (tinted)
#    "Follow … Default" and one line per sink in the server's order, then the
#    inputs after a wider gap.
sinks=$(pactl list short sinks | awk '{print $2}')
sink_count=$(wc -l <<<"$sinks")
sink44=$(grep -nx q_out44 <<<"$sinks" | cut -d: -f1)
[ -n "$sink44" ] || fail "the server has no q_out44 sink"
device_x=$((x + 1394 - 4 - 26 - 4 - 26 - 4 - 2 - 30))
popup=()
open_device_menu() {
  local attempt _
  for attempt in 1 2 3; do
    xdotool mousemove "$device_x" $((row_y + 60))
    sleep 0.3
    wt_shot device_before
    wt_point_and_click "$device_x" $((row_y + 11))
    for _ in $(seq 20); do
      wt_shot shot
      read -r -a popup <<<"$(shot popup "$work/device_before.png" "$work/shot.png" \
        $((x + 600)) $((row_y + 24)) 800 420)"
      [ "${#popup[@]}" -ge 8 ] && return 0
      sleep 0.5
    done
    echo "the device menu did not open (attempt $attempt)"
    xdotool key Escape
  done
  fail "the device menu did not open"
}
open_device_menu
menu_left=${popup[0]}
lines=("${popup[@]:4}")
echo "device menu lines: ${lines[*]}"
follow=-1
for i in "${!lines[@]}"; do
  [[ ${lines[$i]} == *'*' ]] && { follow=$i; break; }
done
[ "$follow" -ge 2 ] || fail "no selected \"Follow … Default\" line in the device menu"
outputs=()
previous=${lines[$follow]%\*}
pitch=$((${lines[$((follow + 1))]%\*} - previous))
for ((i = follow + 1; i < ${#lines[@]}; i++)); do
  line=${lines[$i]%\*}
  [ $((line - previous)) -gt $((pitch * 3 / 2)) ] && break
  outputs+=("$line")
  previous=$line
done
[ "${#outputs[@]}" = "$sink_count" ] ||
  fail "the device menu lists ${#outputs[@]} outputs, the server has $sink_count sinks"

# 3. Choosing Quillet_Test_Out_44k: remembered, named on the status line, and
#    the empty project takes its rate, which the status bar's figures show.
wt_shot before_choice
xdotool mousemove $((menu_left + 60)) "${outputs[$((sink44 - 1))]}"
sleep 0.3
xdotool click 1
wt_wait_log "Output → Quillet_Test_Out_44k" 40 || fail "choosing the 44.1 kHz sink said nothing"
grep -qx "Quillet_Test_Out_44k" "$work/config/quillet/audio_output.txt" ||
  fail "audio_output.txt holds '$(cat "$work/config/quillet/audio_output.txt")'"
# Two places show it: the status bar's figures (right-aligned: "… · 44.1 kHz
# · 0 underruns", the rate about 240 points from the window's right edge) and
# the project's rate above its track count, right of the transport's clock
# (which reads 00:00.000 throughout); nothing else changes in either.
loop_x=$((x + $(pos loop 2)))
loop_y=$((y + $(pos loop 3)))
rate_shown() {
  read -r figures _ _ <<<"$(measure diff "$work/before_choice.png" "$work/shot.png" \
    $((x + w - 260)) $((y + h - 22)) 48 18)"
  read -r project _ _ <<<"$(measure diff "$work/before_choice.png" "$work/shot.png" \
    $((loop_x + 95)) $((loop_y - 12)) 70 11)"
  [ "$figures" -gt 10 ] && [ "$project" -gt 10 ]
}
shown=0
for _ in $(seq 40); do
  wt_shot shot
  rate_shown && { shown=1; break; }
  sleep 0.5
done
cp "$work/shot.png" "$work/after_choice.png"
[ "$shown" = 1 ] || fail "the rate shown did not change (figures $figures, project $project pixels)"

# 4. "Test Sound (L → R)" from the menu (which stays open) plays the chime on
#    that sink: the left channel first, then the right.
open_device_menu
menu_left=${popup[0]}
buttons_y=${popup[5]%\*}
parec -d q_out44.monitor --raw --format=float32le --rate=44100 --channels=2 >"$work/chime.f32" &
parec_pid=$!
sleep 0.3
xdotool mousemove $((menu_left + 40)) "$buttons_y"
sleep 0.3
xdotool click 1
wt_wait_log "Playing L → R test chime on Quillet_Test_Out_44k" 40 || fail "Test Sound said nothing"
# The capture runs until it holds the chime's right half and a quarter second
# after its loudest point.
heard_both() {
  read -r left_peak right_peak left_at right_at <<<"$(shot chime "$work/chime.f32" 44100)"
  python3 -c "import sys; sys.exit(0 if float('$right_peak') > 0.05 else 1)" &&
    [ $(($(stat -c %s "$work/chime.f32") / 8)) -gt $((right_at + 11025)) ]
}
for _ in $(seq 120); do
  heard_both && break
  sleep 0.25
done
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
xdotool key Escape
read -r left_peak right_peak left_at right_at <<<"$(shot chime "$work/chime.f32" 44100)"
echo "chime: left peak $left_peak at $left_at, right peak $right_peak at $right_at"
python3 -c "import sys; sys.exit(0 if float('$left_peak') > 0.05 and float('$right_peak') > 0.05 else 1)" ||
  fail "no chime on the 44.1 kHz sink's monitor"
[ "$left_at" -lt "$right_at" ] || fail "the chime was not left then right"

# 5. An import puts the unsaved mark into the title.
wt_zenity_answer "$work/Pauses.wav"
wt_pick_item_for_dialog 1 3
wt_wait_log "Imported 'Pauses' (5.00s)" || fail "the import did not finish"
marked=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  read -r changed _ _ <<<"$(measure diff "$work/empty.png" "$work/shot.png" "$((x + 500))" "$row_y" 400 22)"
  [ "$changed" -gt 10 ] && { marked=1; break; }
  sleep 0.5
done
[ "$marked" = 1 ] || fail "the title did not change after an edit"
# The clip's right end in the lanes: where its waveform's upper half ends
# (below the clip's name, above the lane's centre line).
lanes_x=$((x + $(pos rows 2) + 242))
lanes_y=$((y + $(pos rows 3) + 74))
clip_end() { read -r start end <<<"$(shot extent "$work/shot.png" "$lanes_x" "$lanes_y" 840 16)"; }
# The "before" comes from a shot that shows the imported clip, settled: its
# waveform in the lanes, and the same extent in two shots running (the import
# fits the view to the clip).
previous_extent=""
clip_settled() {
  clip_end
  local extent="$start $end"
  [ "$end" -gt $((start + 100)) ] && [ "$extent" = "$previous_extent" ] && return 0
  previous_extent=$extent
  return 1
}
wt_poll clip_settled || fail "the imported clip is not drawn in the lanes (extent $start → $end)"
clip_end_before=$end
echo "the imported clip's waveform: $start → $end"

# 6. Effect > Truncate Silence… (the fourth item): the summary in the accent
#    colour; "Min Silence" dragged to its end (3 s, past the 1 s pauses): no
#    gap, the summary faint; dragged back to 0.45 s and applied: shorter.
wt_open_menu 3 4
xdotool mousemove $((menu_titles[3] + 20)) "${menu_items[3]}"
sleep 0.3
xdotool click 1
ms_x0=$((x + $(pos min_silence_start 2)))
ms_x1=$((x + $(pos min_silence_end 2)))
ms_y=$((y + $(pos min_silence_start 3)))
apply_x=$((x + $(pos truncate_silence 2)))
apply_y=$((y + $(pos truncate_silence 3)))
# The summary's note lies between the third slider's row and the button.
note=("$((ms_x0 - 100))" "$((ms_y + 32))" 360 $((apply_y - ms_y - 46)))
accent_pixels() { read -r accent _ <<<"$(shot hue "$work/shot.png" "${note[@]}" 217 72 15)"; }
accent=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  accent_pixels
  [ "$accent" -gt 30 ] && break
  sleep 0.5
done
[ "$accent" -gt 30 ] || fail "the silence summary is not in the accent colour ($accent pixels)"
at_value() { python3 -c "print(round($ms_x0 + ($1 - 0.15) / 2.85 * ($ms_x1 - $ms_x0)))"; }
xdotool mousemove "$(at_value 0.45)" "$ms_y"
sleep 0.3
xdotool mousedown 1
sleep 0.2
xdotool mousemove "$(at_value 1.5)" "$ms_y"
sleep 0.2
xdotool mousemove $((ms_x1 + 3)) "$ms_y"
sleep 0.3
xdotool mouseup 1
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  accent_pixels
  [ "$accent" -lt 5 ] && break
  sleep 0.5
done
[ "$accent" -lt 5 ] || fail "past the longest pause the summary is still in the accent colour"
xdotool mousemove $((ms_x1 - 2)) "$ms_y"
sleep 0.3
xdotool mousedown 1
sleep 0.2
xdotool mousemove "$(at_value 1.0)" "$ms_y"
sleep 0.2
xdotool mousemove "$(at_value 0.45)" "$ms_y"
sleep 0.3
xdotool mouseup 1
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  accent_pixels
  [ "$accent" -gt 30 ] && break
  sleep 0.5
done
[ "$accent" -gt 30 ] || fail "dragged back, the summary did not find the gaps again"
wt_point_and_click "$apply_x" "$apply_y"
wt_wait_log "Truncated 2 silent gaps" || fail "Truncate Silence did not apply"
came_out_shorter() { clip_end; [ "$end" -gt 0 ] && [ "$end" -lt $((clip_end_before - 40)) ]; }
wt_poll came_out_shorter || fail "the clip did not come out shorter (right end $clip_end_before → $end)"
echo "the clip's right end: $clip_end_before → $end"

# 7. The theme switch turns the window dark.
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
