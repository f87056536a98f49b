#!/usr/bin/env bash
# The real program under its own Xvfb display, in English with the light theme
# and in Japanese with the dark one, with one WAV file imported through the
# File menu. The footer under the track headers reads the visible time range
# as "0s — 4.71s" in the monospace font at 9 points.
# The dash is one pixel thick; drawn from a larger baked size it was thinner
# than a pixel, fell between two rows of pixels and the range read
# "0s   4.71s". Its ink must run from the first time to the second with no gap
# wider than a space.
#   text_glyphs_window_test.sh <quillet executable> <layout probe>
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init text_glyphs sox
text() { python3 "$here/text_shot.py" "$@"; }

wt_probe_layout "$probe" 1400 860
sox -n -r 48000 -c 2 -b 16 "$work/Song.wav" synth 4 sine 330 gain -6
wt_zenity_stand_in
wt_start_xvfb

# wait_for_content FILE TRIES: waits (a quarter second a try) until FILE holds something.
wait_for_content() {
  local _
  for _ in $(seq "$2"); do
    [ -s "$1" ] && return 0
    sleep 0.25
  done
  return 1
}

# check_footer LANGUAGE THEME IMPORTED: IMPORTED is the status line's text of
# the finished import in the language.
check_footer() {
  local language=$1 theme=$2 imported=$3 config="$work/config_$1"
  wt_seed_config "$config" "$language"
  printf '%s' "$theme" >"$config/quillet/theme.txt"
  WT_CONFIG="$config" wt_start_app "$quillet"
  wt_wait_window
  [ "$win_w" = 1400 ] && [ "$win_h" = 860 ] ||
    fail "window is ${win_w}x${win_h}, not the probe's 1400x860"
  # Ctrl+I imports in every language and theme; a key the busy machine
  # dropped before the first frame is pressed again.
  wt_zenity_answer "$work/Song.wav"
  : >"$work/dialog.log"
  local attempt
  for attempt in 1 2 3 4 5 6; do
    xdotool key ctrl+i
    wait_for_content "$work/dialog.log" 40 && break
  done
  wt_wait_log "$imported" || fail "$language: 'Song' was not imported"
  # The range starts 10 points right of the panel's left edge, centred in the
  # 20-point footer; the zoom read-out ends 10 points left of the header
  # column's edge, well right of 150 points.
  local left=$((win_x + $(pos rows 2))) footer=$((win_y + $(pos footer 3)))
  local first=-1 last=-1 widest=0 _
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    read -r first last widest <<<"$(text gaps "$work/shot.png" $((left + 4)) $((footer + 3)) 146 14)"
    # Both times drawn: "0s" and "4.71s" with something between.
    [ "$first" -ge 0 ] && [ $((last - first)) -ge 40 ] && break
    sleep 0.5
  done
  cp "$work/shot.png" "$work/footer_${language}_$theme.png"
  [ "$first" -ge 0 ] && [ $((last - first)) -ge 40 ] ||
    fail "$language, $theme: no time range in the footer (ink from $first to $last)"
  # A space of the 9-point monospace font is 5.4 pixels wide; three of them
  # (the dash missing) leave 16 and more.
  [ "$widest" -le 10 ] ||
    fail "$language, $theme: the range's text has a gap of $widest pixels: no dash between the times"
  echo "$language, $theme: the range's ink runs from x $first to $last, its widest gap $widest px"
  wt_stop_app
}

check_footer en light "Imported 'Song' ("
check_footer ja dark "'Song' を読み込みました"
echo "text glyphs window test passed"
