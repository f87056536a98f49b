#!/usr/bin/env bash
# The real program under its own Xvfb display, with a stand-in for the desktop's
# file dialog tool first on PATH that answers with a path the test chose: import
# a WAV through the File menu, save the project (a name without extension gets
# ".quillet"), end the program with SIGTERM, start it again and open the
# project through the File menu. The status line texts are read from the
# program's log; the screenshots show the status bar change.
#   file_menu_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import convert python3 sox; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $1"
  [ -f "$work/app.log" ] && tail -n 30 "$work/app.log"
  [ -f "$work/dialog.log" ] && { echo "dialog calls:"; cat "$work/dialog.log"; }
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "${TMPDIR:-/tmp}/quillet_file_menu_fail.png" &&
    echo "last screenshot: ${TMPDIR:-/tmp}/quillet_file_menu_fail.png"
  exit 1
}
shot() { import -window root "$work/$1.png"; }
measure() { python3 "$here/menu_shot.py" "$@"; }

# The stand-in: logs its arguments one per line, then prints the answer.
mkdir -p "$work/bin"
cat >"$work/bin/zenity" <<EOF
#!/bin/sh
{ echo "--- call"; for a in "\$@"; do echo "\$a"; done; } >>"$work/dialog.log"
cat "$work/answer"
EOF
chmod +x "$work/bin/zenity"
answer() { printf '%s\n' "$1" >"$work/answer"; }

sox -n -r 44100 -c 2 -b 16 "$work/Tone.wav" synth 2 sine 440 gain -6

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/config/quillet"
printf 'en' >"$work/config/quillet/language.txt"
printf '1' >"$work/config/quillet/tour_seen_v1.txt"

x=0 y=0 w=0 h=0 file_x=0
start_program() {
  : >"$work/app.log"
  PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" ASAN_OPTIONS="detect_leaks=0" \
    LIBGL_ALWAYS_SOFTWARE=1 "$quillet" >"$work/app.log" 2>&1 &
  app_pid=$!
  local wid geo titles=()
  wid=$(timeout 90 xdotool search --sync --onlyvisible --name '^Quillet$' | head -n1) ||
    fail "no window within 90 s"
  geo=$(xdotool getwindowgeometry "$wid")
  x=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p' <<<"$geo")
  y=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p' <<<"$geo")
  w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$geo")
  h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$geo")
  for _ in $(seq 120); do
    shot shot
    read -r -a titles <<<"$(measure titles "$work/shot.png" "$x" "$y" "$w")"
    [ "${#titles[@]}" -ge 8 ] && break
    sleep 0.5
  done
  [ "${#titles[@]}" = 8 ] || fail "expected 8 menu titles, found ${#titles[@]}"
  # "File" is the second title, after the program's own menu.
  file_x=${titles[1]}
}

stop_program() {
  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
}

# Picks the File menu's item number $1 (0 = New Project, 2 = Open Project…,
# 3 = Import Audio…, 5 = Save Project) and returns once the stand-in dialog tool
# was called. A busy machine can drop a click between frames (the menu stays
# shut, or closes without running its item), so a pick that shows no dialog
# within 30 s is tried again, up to three times.
open_file_menu_and_pick() {
  local index=$1 items=() start=$SECONDS
  xdotool mousemove "$file_x" $((y + 12))
  sleep 0.2
  xdotool click 1
  while [ $((SECONDS - start)) -lt 30 ]; do
    shot shot
    read -r -a items <<<"$(measure items "$work/shot.png" "$x" "$y" "$file_x")"
    [ "${#items[@]}" -gt "$index" ] && break
    sleep 0.5
  done
  [ "${#items[@]}" -gt "$index" ] || return 1
  xdotool mousemove $((file_x + 20)) "${items[$index]}"
  sleep 0.3
  xdotool click 1
  start=$SECONDS
  while [ $((SECONDS - start)) -lt 30 ]; do
    [ -s "$work/dialog.log" ] && return 0
    sleep 0.25
  done
  return 1
}

pick_file_item() {
  local attempt
  : >"$work/dialog.log"
  for attempt in 1 2 3; do
    open_file_menu_and_pick "$1" && return 0
    echo "File menu item $1: no dialog after attempt $attempt"
    xdotool key Escape
    sleep 1
  done
  fail "the File menu's item $1 never opened its dialog"
}

# Waits for a status line text beginning with $1 in the log.
wait_status() {
  for _ in $(seq 240); do
    grep -qF "$1" "$work/app.log" && return 0
    sleep 0.25
  done
  fail "no status line '$1'"
}

status_bar_changed() {
  # The bottom strip of the window holds the status line.
  read -r changed _ _ <<<"$(measure diff "$1" "$2" "$x" $((y + h - 28)) $((w / 2)) 28)"
  [ "$changed" -gt 40 ]
}

# 1. Import through the menu.
start_program
shot empty
answer "$work/Tone.wav"
pick_file_item 3
wait_status "Imported 'Tone' (2.00s) in "
grep -qxF -- "--multiple" "$work/dialog.log" || fail "the import dialog allows one file only"
grep -qxF -- "--file-filter=Audio | *.wav *.WAV *.mp3 *.MP3 *.flac *.FLAC *.ogg *.OGG *.m4a *.M4A *.aac *.AAC *.aiff *.AIFF *.aif *.AIF *.caf *.CAF" \
  "$work/dialog.log" || fail "the import filter is not the audio filter"

# 2. Save: no file yet, so the dialog asks; the name without extension gets one.
answer "$work/Song"
pick_file_item 5
wait_status "Saved project 'Song.quillet' in "
[ -s "$work/Song.quillet" ] || fail "no project file written"
grep -qxF -- "--save" "$work/dialog.log" || fail "the save dialog is no save dialog"
grep -qxF -- "--confirm-overwrite" "$work/dialog.log" || fail "the save dialog replaces files unasked"
grep -qxF -- "--filename=Untitled Project.quillet" "$work/dialog.log" ||
  fail "the save dialog does not propose the project's name"
sleep 0.5
shot saved
status_bar_changed "$work/empty.png" "$work/saved.png" || fail "the status bar did not change"
stop_program

# 3. A new run opens it through the menu.
start_program
shot started
answer "$work/Song.quillet"
pick_file_item 2
wait_status "Opened 'Song' (1 tracks, 0 markers) in "
sleep 0.5
shot opened
status_bar_changed "$work/started.png" "$work/opened.png" || fail "the status bar did not change"
stop_program
echo "file menu test passed"
