#!/usr/bin/env bash
# The real program under its own Xvfb display, with a stand-in for the desktop's
# file dialog tool first on PATH that answers with a path the test chose: import
# a WAV and press the window's close button, which asks to save first; Save
# (Enter) saves through the dialog and the program ends by itself. Then import
# again, save the project through the File menu (a name without extension gets
# ".quillet"), end the program with SIGTERM, start it again and open the
# project through the File menu. The status line texts are read from the
# program's log; the screenshots show the status bar change.
#   file_menu_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init file_menu sox
measure() { python3 "$here/menu_shot.py" "$@"; }

wt_zenity_stand_in
sox -n -r 44100 -c 2 -b 16 "$work/Tone.wav" synth 2 sine 440 gain -6
wt_start_xvfb
wt_seed_config "$work/config"

start_program() {
  wt_start_app "$quillet"
  wt_wait_window
  x=$win_x y=$win_y w=$win_w h=$win_h
  wt_menu_titles
}

# Picks the File menu's item number $1 (0 = New Project, 2 = Open Project…,
# 3 = Import Audio…, 5 = Save Project); File is the second menu.
pick_file_item() { wt_pick_item_for_dialog 1 "$1"; }

# Waits for a status line text beginning with $1 in the log.
wait_status() { wt_wait_log "$1" || fail "no status line '$1'"; }

# status_bar_changed BEFORE: the last shot's status bar differs from BEFORE's
# (the bottom strip of the window holds the status line).
status_bar_changed() {
  read -r changed _ _ <<<"$(measure diff "$work/$1.png" "$work/shot.png" "$x" $((y + h - 28)) $((w / 2)) 28)"
  [ "$changed" -gt 40 ]
}

# 0. Unsaved work, then the window's close button: the prompt's Save (Enter)
#    saves through the dialog and only then ends the program.
start_program
wt_zenity_answer "$work/Tone.wav"
pick_file_item 3
wait_status "Imported 'Tone' (2.00s) in "
: >"$work/dialog.log"
wt_zenity_answer "$work/Closing"
wt_point_and_click $((x + w - 20)) $((y + 12))
for _ in $(seq 60); do
  # The prompt opens in the next frame; Enter answers Save (again when a busy
  # machine drew the prompt after the key).
  sleep 1
  [ -s "$work/dialog.log" ] && break
  xdotool key Return
done
[ -s "$work/dialog.log" ] || fail "the close button did not ask to save"
grep -qxF -- "--save" "$work/dialog.log" || fail "Save did not ask where to save"
status=0
for _ in $(seq 120); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "exit status $status after closing"
[ -s "$work/Closing.quillet" ] || fail "closing did not save the project"
grep -qF "Saved project 'Closing.quillet' in " "$work/app.log" || fail "no status line of the save"

# 1. Import through the menu.
start_program
wt_shot empty
wt_zenity_answer "$work/Tone.wav"
pick_file_item 3
wait_status "Imported 'Tone' (2.00s) in "
grep -qxF -- "--multiple" "$work/dialog.log" || fail "the import dialog allows one file only"
grep -qxF -- "--file-filter=Audio | *.wav *.WAV *.mp3 *.MP3 *.flac *.FLAC *.ogg *.OGG *.m4a *.M4A *.aac *.AAC *.aiff *.AIFF *.aif *.AIF *.caf *.CAF" \
  "$work/dialog.log" || fail "the import filter is not the audio filter"

# 2. Save: no file yet, so the dialog asks; the name without extension gets one.
wt_zenity_answer "$work/Song"
pick_file_item 5
wait_status "Saved project 'Song.quillet' in "
[ -s "$work/Song.quillet" ] || fail "no project file written"
grep -qxF -- "--save" "$work/dialog.log" || fail "the save dialog is no save dialog"
grep -qxF -- "--confirm-overwrite" "$work/dialog.log" || fail "the save dialog replaces files unasked"
grep -qxF -- "--filename=Untitled Project.quillet" "$work/dialog.log" ||
  fail "the save dialog does not propose the project's name"
wt_poll status_bar_changed empty || fail "the status bar did not change"
wt_stop_app

# 3. A new run opens it through the menu.
start_program
wt_shot started
wt_zenity_answer "$work/Song.quillet"
pick_file_item 2
wait_status "Opened 'Song' (1 tracks, 0 markers) in "
wt_poll status_bar_changed started || fail "the status bar did not change"
wt_stop_app
echo "file menu test passed"
