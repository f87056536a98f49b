#!/usr/bin/env bash
# "Update & Restart" in the real program under Xvfb. The built program runs from
# a temporary install root (bin/quillet and the release marker); the loopback
# test server offers 0.2.0, a package signed at test time with a key pair made
# here (the public key is the user's setting file). The package's bin/quillet
# is a script that writes its arguments.
#  1. Nothing unsaved: "Update & Restart" installs, the program ends with
#     status 0, the root holds the package's tree and its bin/quillet ran alone.
#  2. After a WAV import: the program stays and asks to save; "Save & Restart"
#     saves through the file dialog stand-in, then restarts. The saved project
#     opens in the program again.
#   update_install_window_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
testing_scripts="$here/../../../testing/scripts"
source "$testing_scripts/window_test_lib.sh"
wt_init update_install sox openssl sha256sum base64
measure() { python3 "$here/update_shot.py" "$@"; }

server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wt_cleanup' EXIT
mkdir -p "$work/site"
python3 "$testing_scripts/http_test_server.py" --port-file "$work/port" --dir "$work/site" \
  --log "$work/server.log" --idle-exit 300 &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || fail "the loopback update server did not start"
port=$(cat "$work/port")
export QUILLET_UPDATE_URL="http://127.0.0.1:$port/files/latest.json"

# The maker's key pair for this test; the program trusts the public half.
wt_seed_config "$work/config"
openssl genpkey -algorithm ed25519 -out "$work/maker.key" 2>/dev/null
openssl pkey -in "$work/maker.key" -pubout -out "$work/config/quillet/update_public_key.pem"

# The package: the new program records how it was started.
python3 - "$work" >"$work/entries.json" <<'PY'
import json, sys
work = sys.argv[1]
program = "#!/bin/sh\necho \"started with $# arguments: $*\" >> '%s/ran'\n" % work
print(json.dumps([{"name": "bin", "type": "dir", "mode": 0o755},
                  {"name": "bin/quillet", "mode": 0o755, "data": program},
                  {"name": "share/quillet/install-root", "data": "0.2.0\n"}]))
PY
python3 "$testing_scripts/make_update_package.py" "$work/site/Quillet-0.2.0.tar.xz" --xz \
  <"$work/entries.json"
openssl pkeyutl -sign -rawin -inkey "$work/maker.key" -in "$work/site/Quillet-0.2.0.tar.xz" \
  -out "$work/package.sig"
cat >"$work/site/latest.json" <<EOF
{"version": "0.2.0", "notes_en": "Signed and sealed.",
 "platforms": {"linux_x86_64": {"url": "http://127.0.0.1:$port/files/Quillet-0.2.0.tar.xz",
  "sha256": "$(sha256sum "$work/site/Quillet-0.2.0.tar.xz" | cut -d' ' -f1)",
  "size_bytes": $(stat -c %s "$work/site/Quillet-0.2.0.tar.xz"),
  "signature": "$(base64 -w0 "$work/package.sig")"}}}
EOF

wt_zenity_stand_in
sox -n -r 44100 -c 2 -b 16 "$work/Tone.wav" synth 1 sine 440 gain -6
wt_start_xvfb

# A fresh install root holding the built program.
make_root() {
  rm -rf "$work/apps"
  mkdir -p "$work/apps/quillet/bin" "$work/apps/quillet/share/quillet"
  cp "$quillet" "$work/apps/quillet/bin/quillet"
  echo "0.1.0" >"$work/apps/quillet/share/quillet/install-root"
  rm -f "$work/ran"
}

accent_r=217 accent_g=72 accent_b=15
# Finds the card's accent button (button_x button_y); false when none shows.
find_card_button() {
  local n=0 _
  for _ in $(seq "${1:-120}"); do
    wt_shot shot
    read -r n button_x button_y <<<"$(measure colour "$work/shot.png" \
      $((win_x + win_w / 2)) $((win_y + win_h / 2 - 160)) 210 320 $accent_r $accent_g $accent_b)"
    [ "$n" -gt 300 ] && return 0
    sleep 0.5
  done
  return 1
}
# Opens the update dialog from the menu row and waits for the card.
open_update_card() {
  wt_pick_item 0 1
  find_card_button || fail "no update card with its button"
}

# Waits for the program to end and expects status 0.
wait_exit() {
  local status=0 _
  for _ in $(seq 120); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end for the restart"
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "exit status $status after the restart"
}

# Waits for the new program's record of its start.
wait_new_program() {
  local _
  for _ in $(seq 80); do
    [ -s "$work/ran" ] && break
    sleep 0.25
  done
  [ -s "$work/ran" ] || fail "the new program never ran"
  grep -qx "started with 0 arguments: " "$work/ran" || fail "the new program got: $(cat "$work/ran")"
  [ "$(cat "$work/apps/quillet/share/quillet/install-root")" = "0.2.0" ] ||
    fail "the root does not hold the package's tree"
  [ -z "$(find "$work/apps" -maxdepth 1 -name '.quillet.staging-*')" ] ||
    fail "a staging folder was left beside the root"
}

# 1. Nothing unsaved: the restart follows at once.
make_root
wt_start_app "$work/apps/quillet/bin/quillet"
wt_wait_window
wt_menu_titles
open_update_card
wt_point_and_click "$button_x" "$button_y"
wt_wait_log "Updated to Quillet v0.2.0. Restarting…" || fail "no install"
wait_exit
wait_new_program
grep -q "GET /files/Quillet-0.2.0.tar.xz" "$work/server.log" || fail "the package was not fetched"

# 2. Unsaved work: the program stays until the work is saved.
make_root
wt_start_app "$work/apps/quillet/bin/quillet"
wt_wait_window
wt_menu_titles
wt_zenity_answer "$work/Tone.wav"
wt_pick_item_for_dialog 1 3
wt_wait_log "Imported 'Tone' (1.00s) in " || fail "the import failed"
open_update_card
wt_point_and_click "$button_x" "$button_y"
wt_wait_log "Updated to Quillet v0.2.0. Save your work to restart." ||
  fail "the install did not wait for the unsaved work"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program quit with unsaved work"
[ ! -e "$work/ran" ] || fail "the new program started before the work was saved"
# The card's button is now "Save & Restart", with the notice above it.
find_card_button || fail "no Save & Restart button"
cp "$work/shot.png" "$work/save_and_restart.png"
: >"$work/dialog.log"
wt_zenity_answer "$work/Kept"
wt_point_and_click "$button_x" "$button_y"
wt_wait_log "Saved project 'Kept.quillet' in " || fail "Save & Restart did not save"
grep -qxF -- "--save" "$work/dialog.log" || fail "no save dialog"
wait_exit
wait_new_program

# The saved project opens in the program (the built one, not the stand-in).
wt_start_app "$quillet"
wt_wait_window
wt_menu_titles
wt_zenity_answer "$work/Kept.quillet"
wt_pick_item_for_dialog 1 2
wt_wait_log "Opened 'Kept' (1 tracks, 0 markers) in " || fail "the saved project does not load"
wt_stop_app
echo "update install window test passed"
