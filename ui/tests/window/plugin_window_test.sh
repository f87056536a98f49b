#!/usr/bin/env bash
# The real program under its own Xvfb display and sound server: an imported
# tone plays into the default sink; Ctrl+P opens the plug-in browser (which
# scans the installed LV2 plug-ins); typing the swh amplifier's name and Enter
# adds it to the track with its editor window open; dragging the editor's gain
# control to the bottom of its range (-70 dB) drops the level on the sink's
# monitor by those 70 dB; its bypass switch in the FX panel brings the level back;
# a quick drag far past the control's right end leaves it at the top of its range.
#   plugin_window_test.sh <quillet executable> <layout probe>
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init plugins sox parec pactl
parec_pid=""
trap '[ -n "$parec_pid" ] && kill "$parec_pid" 2>/dev/null; wt_cleanup' EXIT
sink=$(pactl get-default-sink)

# Where the layout puts the play button and the amplifier editor's gain.
wt_seed_config "$work/config"
for mode in "" plugin_editor; do
  PULSE_SERVER=unix:/nonexistent wt_probe_layout "$probe" 1400 860 $mode
done

wt_start_xvfb
# Long enough to play on through the slowest steps of a busy machine.
sox -n -r 48000 -c 2 -b 16 "$work/Tone.wav" synth 180 sine 440 gain -6
wt_zenity_stand_in
wt_zenity_answer "$work/Tone.wav"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y
[ "$win_w" = 1400 ] && [ "$win_h" = 860 ] || fail "window is ${win_w}x${win_h}, not 1400x860"

# The capture of the sink's monitor runs from here to the end; a level is read
# between two byte offsets of it (8 bytes a frame at 48 kHz).
parec -d "$sink.monitor" --raw --format=float32le --rate=48000 --channels=2 >"$work/capture.f32" &
parec_pid=$!
offset() { stat -c %s "$work/capture.f32"; }
level() {  # level FROM_BYTE TO_BYTE: RMS in dBFS
  python3 - "$work/capture.f32" "$1" "$2" <<'EOF'
import array, math, sys
a, b = int(sys.argv[2]) // 8 * 8, int(sys.argv[3]) // 8 * 8
with open(sys.argv[1], "rb") as f:
    f.seek(a)
    data = f.read(max(b - a, 0))
s = array.array("f")
s.frombytes(data[: len(data) // 8 * 8])
rms = math.sqrt(sum(v * v for v in s) / max(len(s), 1))
print(f"{20 * math.log10(max(rms, 1e-12)):.2f}")
EOF
}
second=$((48000 * 8))
# next_second NAME: sets NAME to the level of the second of sound that arrives
# from now on.
next_second() {
  local from
  from=$(offset)
  wt_wait_size "$work/capture.f32" $((from + second)) || fail "the monitor's capture stopped"
  printf -v "$1" '%s' "$(level "$from" $((from + second)))"
}
# wait_level TEST: waits (up to a minute) until the last quarter second of the
# monitor reads a level that passes TEST, an awk condition on l: the sound has
# taken the change in.
wait_level() {
  local l _ now
  for _ in $(seq 240); do
    now=$(offset)
    l=$(level $((now - second / 4)) "$now")
    awk -v l="$l" "BEGIN { exit !($1) }" && return 0
    sleep 0.25
  done
  echo "the monitor reads $l dBFS, not $1"
  return 1
}

# 1. Import the tone (File > Import Audio…) and play it.
wt_menu_titles
wt_pick_item 1 3
wt_wait_log "Imported 'Tone' (" || fail "the tone was not imported"
wt_wait_size "$work/capture.f32" "$second" || fail "no capture of the sink's monitor"
wt_point_and_click $((x + $(pos play 2))) $((y + $(pos play 3)))
wait_level "l > -20" || fail "the imported tone did not play"
next_second playing
echo "the tone on the monitor: $playing dBFS"
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > -20 else 1)" "$playing" ||
  fail "the imported tone did not play ($playing dBFS)"

# 2. Ctrl+P opens the browser; it scans the installed plug-ins. The browser is a
#    dialog in the middle of the window: its title strip, and its list below
#    (the playing timeline behind it never rests, the browser does).
cx=$((x + win_w / 2)) cy=$((y + win_h / 2))
title_strip=($((cx - 270)) $((cy - 248)) 540 16)
list=($((cx - 260)) $((cy - 140)) 520 380)
xdotool mousemove $((x + 700)) $((y + 120))
wt_shot no_browser
xdotool key ctrl+p
wt_wait_log "LV2 plug-ins (" || fail "the browser's scan never reported"
browser_shown() {
  local changed
  read -r changed _ _ <<<"$(wt_diff "$work/no_browser.png" "$work/shot.png" \
    "${title_strip[@]}")"
  [ "$changed" -gt 3000 ]
}
wt_until "the plug-in browser is not drawn" browser_shown
wt_rest browser "${list[@]}"

# 3. Typing the amplifier's name and Enter adds it, with its editor open. Enter
#    goes once the list shows the name's match and rests.
xdotool type --delay 40 "Simple amplifier"
wt_changed browser "${list[@]}" 2000 || fail "the typed name did not filter the browser's list"
cp "$work/shot.png" "$work/typed.png"
xdotool key Return
wt_wait_log "Added LV2 plug-in 'Simple amplifier' (Steve Harris)" ||
  fail "typing the name and Enter added nothing"
gain_x=$((x + $(pos editor_gain 2)))
gain_y=$((y + $(pos editor_gain 3)))
left_x=$((x + $(pos editor_gain_left 2)))
shown=0
for _ in $(seq "${POLLS:-120}"); do
  wt_shot shot
  ink=$(wt_diff "$work/typed.png" "$work/shot.png" \
    $((gain_x - 100)) $((gain_y - 20)) 200 40 | awk '{print $1}')
  [ "$ink" -gt 200 ] && { shown=1; break; }
  sleep 0.5
done
[ "$shown" = 1 ] || fail "the amplifier's editor did not open"
cp "$work/shot.png" "$work/editor.png"
next_second before

# 4. Drag the gain control to the bottom of its range.
xdotool mousemove "$gain_x" "$gain_y"
sleep 0.4
xdotool mousemove_relative 1 0
sleep 0.4
xdotool mousedown 1
sleep 0.3
for step in 1 2 3 4; do
  xdotool mousemove $((gain_x - (gain_x - left_x + 40) * step / 4)) "$gain_y"
  sleep 0.2
done
sleep 0.3
xdotool mouseup 1
wait_level "l < $before - 60" || fail "the gain drag did not reach the sound"
next_second after
wt_shot dragged
echo "monitor level with the gain at 0 dB: $before dBFS; at the bottom: $after dBFS"
python3 -c "
import sys
drop = float(sys.argv[1]) - float(sys.argv[2])
print(f'drop {drop:.2f} dB')
sys.exit(0 if abs(drop - 70.0) < 1.5 else 1)" "$before" "$after" ||
  fail "the gain at -70 dB did not drop the level by 70 dB ($before -> $after dBFS)"

# 5. The slot's bypass switch in the track's FX panel: the tone is back at its
# level, the amplifier heard no more.
wt_point_and_click $((x + $(pos chain_switch 2))) $((y + $(pos chain_switch 3)))
wait_level "l > $before - 3" || fail "bypassing the amplifier did not bring the level back"
next_second bypassed
wt_shot bypassed
echo "monitor level with the amplifier bypassed: $bypassed dBFS"
python3 -c "
import sys
sys.exit(0 if abs(float(sys.argv[1]) - float(sys.argv[2])) < 1.5 else 1)" "$before" "$bypassed" ||
  fail "bypassing the amplifier did not bring the level back ($before -> $bypassed dBFS)"

# 6. A quick drag past the slider's right end: pressed on the track at its left
#    end (the gain at the bottom), the pointer jumps far beyond the track's
#    right end and the read-out in one move. The gain pins to the top of its
#    range: the accent fill runs along the whole track, up to the thumb at its
#    right end. A point 9 pixels inside that end, just left of the thumb there,
#    shows the groove before and the fill after.
right_x=$((x + $(pos editor_gain_right 2)))
pixel() { # pixel SHOT X Y: "r g b"
  python3 -c "
import sys
sys.path.insert(0, sys.argv[1])
from menu_shot import crop
_, _, at = crop(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), 1, 1)
print(*at(0, 0))" "$here" "$@"
}
track_empty() {
  [ "$(pixel "$work/shot.png" $((left_x + 9)) "$gain_y")" = \
    "$(pixel "$work/shot.png" $((right_x - 9)) "$gain_y")" ]
}
wt_until "the gain's track is not empty at the bottom of its range" track_empty
groove=$(pixel "$work/shot.png" $((right_x - 9)) "$gain_y")
far=$((right_x + 200 < x + win_w - 20 ? right_x + 200 : x + win_w - 20))
xdotool mousemove "$left_x" "$gain_y"
sleep 0.4
xdotool mousemove_relative 1 0
sleep 0.4
xdotool mousedown 1
sleep 0.3
xdotool mousemove "$far" "$gain_y"
sleep 0.5
xdotool mouseup 1
filled_to_the_end() {
  local fill
  fill=$(pixel "$work/shot.png" $((left_x + 9)) "$gain_y")
  [ "$fill" != "$groove" ] && [ "$(pixel "$work/shot.png" $((right_x - 9)) "$gain_y")" = "$fill" ]
}
POLLS=40 wt_until "a quick drag past the right end left the gain short of its top" filled_to_the_end
cp "$work/shot.png" "$work/quick_drag.png"
echo "a quick drag to x $far, past the track's right end at $right_x: the gain is at its top"

wt_stop_app
echo "plug-in window test passed"
