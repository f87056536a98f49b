#!/usr/bin/env bash
# The update check in the real program under Xvfb, against the loopback test
# server as the update server (QUILLET_UPDATE_URL):
#  1. A manifest offers 0.2.0: "Check for Updates…" in the menu row opens the
#     dialog, which shows the update card with its "Update & Restart" button.
#  2. A manifest requires 0.2.0: about 1.5 s after start the forced dialog and
#     its scrim appear without any input, the menu row stays undimmed; through
#     the File menu and the file dialog stand-in a WAV is imported, the project
#     saved and opened again; Quit in the menu ends the program with status 0.
#  3. The update server stalls: quitting while the check waits for it ends the
#     program at once with status 0.
#   update_check_window_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init update_check sox
measure() { python3 "$here/update_shot.py" "$@"; }

server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wt_cleanup' EXIT
mkdir -p "$work/site"
python3 "$here/../../../testing/scripts/http_test_server.py" --port-file "$work/port" \
  --dir "$work/site" --log "$work/server.log" --idle-exit 300 &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || fail "the loopback update server did not start"
export QUILLET_UPDATE_URL="http://127.0.0.1:$(cat "$work/port")/files/latest.json"

manifest() {
  cat >"$work/site/latest.json" <<EOF
{"version": "0.2.0", "min_supported_version": "$1", "notes_en": "Faster saving.",
 "platforms": {"linux_x86_64": {"url": "https://quillet.invalid/quillet/Quillet-0.2.0.tar.xz",
  "sha256": "$(printf '%064d' 7)", "size_bytes": 15728640}}}
EOF
}

wt_zenity_stand_in
sox -n -r 44100 -c 2 -b 16 "$work/Tone.wav" synth 1 sine 440 gain -6
wt_start_xvfb
wt_seed_config "$work/config"

# The dialog sits in the middle of the window, 420 wide.
dialog_box() { box_x=$((win_x + win_w / 2 - 200)); box_y=$((win_y + win_h / 2 - 160)); }
accent_r=217 accent_g=72 accent_b=15

# 1. An update on offer: the automatic check tells on the status line; the
#    menu item opens the dialog with the card.
manifest ""
wt_start_app "$quillet"
wt_wait_window
wt_menu_titles
dialog_box
wt_wait_log "Quillet v0.2.0 update is available!" || fail "the automatic check found no update"
# The "before": the window drawn and at rest where the dialog will open. The
# lower band measured for the scrim ends above the status bar, whose line the
# check has just changed.
wt_rest before "$box_x" "$box_y" 400 320
read -r accent_before _ _ <<<"$(measure colour "$work/before.png" "$box_x" "$box_y" 400 320 $accent_r $accent_g $accent_b)"
menu_row_before=$(measure mean "$work/before.png" "$win_x" "$win_y" $((win_w / 2)) 24)
lower_before=$(measure mean "$work/before.png" "$win_x" $((win_y + win_h - 120)) 300 90)
: >"$work/server.log"
# "Check for Updates…" is the second item of the program's menu.
wt_pick_item 0 1
shown=0
for _ in $(seq 120); do
  wt_shot shot
  read -r accent _ _ <<<"$(measure colour "$work/shot.png" "$box_x" "$box_y" 400 320 $accent_r $accent_g $accent_b)"
  if [ $((accent - accent_before)) -gt 300 ]; then
    shown=1
    break
  fi
  sleep 0.5
done
[ "$shown" = 1 ] || fail "no update card with its button in the middle ($accent accent pixels)"
cp "$work/shot.png" "$work/offer.png"
grep -q "GET /files/latest.json" "$work/server.log" || fail "the menu item started no check"
# Not forced: nothing is dimmed.
lower=$(measure mean "$work/shot.png" "$win_x" $((win_y + win_h - 120)) 300 90)
[ $((lower_before - lower)) -lt 10 ] || fail "the window is dimmed without a required update"
wt_stop_app

# 2. A required update takes over by itself, but the menu row stays usable.
manifest "0.2.0"
wt_start_app "$quillet"
wt_wait_window
wt_menu_titles
forced=0
for _ in $(seq 120); do
  wt_shot shot
  lower=$(measure mean "$work/shot.png" "$win_x" $((win_y + win_h - 120)) 300 90)
  if [ $((lower_before - lower)) -gt 60 ]; then
    forced=1
    break
  fi
  sleep 0.5
done
[ "$forced" = 1 ] || fail "no scrim over the window (brightness $lower, was $lower_before)"
menu_row=$(measure mean "$work/shot.png" "$win_x" "$win_y" $((win_w / 2)) 24)
[ $((menu_row_before - menu_row)) -lt 10 ] ||
  fail "the menu row is dimmed (brightness $menu_row, was $menu_row_before)"
read -r accent _ _ <<<"$(measure colour "$work/shot.png" "$box_x" "$box_y" 400 320 $accent_r $accent_g $accent_b)"
[ "$accent" -gt 300 ] || fail "the forced dialog shows no update card"
cp "$work/shot.png" "$work/forced.png"
wt_wait_log "Quillet v0.2.0 update is available!" || fail "no status line for the required update"

# File is the second menu: Import Audio… is its item 3, Save Project item 5,
# Open Project… item 2.
wt_zenity_answer "$work/Tone.wav"
wt_pick_item_for_dialog 1 3
wt_wait_log "Imported 'Tone' (1.00s) in " || fail "the import under the forced dialog failed"
wt_zenity_answer "$work/Kept"
wt_pick_item_for_dialog 1 5
wt_wait_log "Saved project 'Kept.quillet' in " || fail "saving under the forced dialog failed"
[ -s "$work/Kept.quillet" ] || fail "no project file written"
wt_zenity_answer "$work/Kept.quillet"
wt_pick_item_for_dialog 1 2
wt_wait_log "Opened 'Kept' (1 tracks, 0 markers) in " || fail "the saved project does not load"

# Quit is the last item of the program's menu.
wt_open_menu 0
xdotool mousemove $((menu_titles[0] + 20)) "${menu_items[-1]}"
sleep 0.3
xdotool click 1
status=0
for _ in $(seq 120); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$app_pid" 2>/dev/null && fail "Quit did not end the program"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "exit status $status after Quit"
# 3. Quitting while the check runs neither waits for it nor crashes.
export QUILLET_UPDATE_URL="http://127.0.0.1:$(cat "$work/port")/stall"
: >"$work/server.log"
wt_start_app "$quillet"
wt_wait_window
wt_menu_titles
for _ in $(seq 80); do
  grep -q "GET /stall" "$work/server.log" && break
  sleep 0.25
done
grep -q "GET /stall" "$work/server.log" || fail "the automatic check never asked the server"
quit_started=$SECONDS
wt_stop_app
[ $((SECONDS - quit_started)) -lt 8 ] || fail "quitting waited for the update check"
echo "update check window test passed"
