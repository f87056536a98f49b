#!/usr/bin/env bash
# "Update & Restart" in the real program under Xvfb, run from the tree that
# `cmake --install` lays out. The loopback test server offers 0.2.0 in a
# package signed at test time with a key pair made here (the public key is the
# user's setting file).
#  1. The package is the installed tree itself, its marker saying 0.2.0 and its
#     program marked at its end. Nothing unsaved: "Update & Restart" installs
#     it in place, the program ends with status 0, and the new program comes up
#     alone in a window of its own from the same root; nothing is left beside
#     the root.
#  2. After a WAV import: the program stays and asks to save; "Save & Restart"
#     saves through the file dialog stand-in, then restarts (this package's
#     program is a script that writes how it was started). The saved project
#     opens in the program again.
#  3. A root the user cannot write (its folder mounted read-only in a private
#     mount namespace): the verified package is saved in Downloads, the folder
#     opens, the window shows what the file is and the command that installs
#     it, and that command, run as the user would, installs it.
#   update_install_window_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
testing_scripts="$here/../../../testing/scripts"
source "$testing_scripts/window_test_lib.sh"
wt_init update_install cmake sox openssl sha256sum base64 strip unshare
measure() { python3 "$here/update_shot.py" "$@"; }

server_pid=""
new_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null;
  [ -n "$new_pid" ] && kill "$new_pid" 2>/dev/null; wt_cleanup' EXIT
mkdir -p "$work/site"
python3 "$testing_scripts/http_test_server.py" --port-file "$work/port" --dir "$work/site" \
  --log "$work/server.log" --idle-exit 600 &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || fail "the loopback update server did not start"
port=$(cat "$work/port")
export QUILLET_UPDATE_URL="http://127.0.0.1:$port/files/latest.json"
# The Downloads folder of scenario 3 is in a home of the test's own.
export HOME="$work/home"
mkdir -p "$HOME"

# The maker's key pair for this test; the program trusts the public half.
wt_seed_config "$work/config"
openssl genpkey -algorithm ed25519 -out "$work/maker.key" 2>/dev/null
openssl pkey -in "$work/maker.key" -pubout -out "$work/config/quillet/update_public_key.pem"

# publish FILE: the site offers FILE (in $work/site) as 0.2.0, signed.
publish() {
  local file=$work/site/$1
  openssl pkeyutl -sign -rawin -inkey "$work/maker.key" -in "$file" -out "$work/package.sig"
  cat >"$work/site/latest.json" <<JSON
{"version": "0.2.0", "notes_en": "Signed and sealed.",
 "platforms": {"linux_x86_64": {"url": "http://127.0.0.1:$port/files/$1",
  "sha256": "$(sha256sum "$file" | cut -d' ' -f1)", "size_bytes": $(stat -c %s "$file"),
  "signature": "$(base64 -w0 "$work/package.sig")"}}}
JSON
}

root="$work/apps/quillet"
# A fresh root, as the install rule lays it out.
make_root() {
  rm -rf "$work/apps"
  wt_install_program "$build" "$root"
  [ "$(cat "$root/share/quillet/install-root")" = "0.1.0" ] || fail "the installed marker is not 0.1.0"
  rm -f "$work/ran"
}

# The package of scenario 1: the installed tree as 0.2.0, its program marked
# (an ELF file runs with bytes after its end) and without its debug sections.
tag="QUILLET-TEST-PACKAGE-0.2.0"
make_root
cp -a "$root" "$work/tree"
strip --strip-debug -o "$work/tree/bin/quillet" "$root/bin/quillet"
printf '%s' "$tag" >>"$work/tree/bin/quillet"
echo "0.2.0" >"$work/tree/share/quillet/install-root"
tar --format=pax -C "$work/tree" -cf "$work/site/Quillet-0.2.0.tar" bin share
rm -rf "$work/tree"

# The package of scenarios 2 and 3: its program records how it was started.
python3 - "$work" >"$work/entries.json" <<'PY'
import json, sys
work = sys.argv[1]
program = "#!/bin/sh\necho \"started with $# arguments: $*\" >> '%s/ran'\n" % work
print(json.dumps([{"name": "bin", "type": "dir", "mode": 0o755},
                  {"name": "bin/quillet", "mode": 0o755, "data": program},
                  {"name": "share/quillet/install-root", "data": "0.2.0\n"}]))
PY
python3 "$testing_scripts/make_update_package.py" "$work/site/Quillet-0.2.0-script.tar.xz" --xz \
  <"$work/entries.json"

wt_zenity_stand_in
# The folder opener records what it was asked to open.
cat >"$work/bin/xdg-open" <<OPEN
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened"
OPEN
chmod +x "$work/bin/xdg-open"
sox -n -r 44100 -c 2 -b 16 "$work/Tone.wav" synth 1 sine 440 gain -6
wt_start_xvfb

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

# No staging folder or old tree beside the root.
nothing_beside_root() {
  [ "$(ls -A "$work/apps")" = "quillet" ] || fail "left beside the root: $(ls -A "$work/apps")"
}

# Waits for the script program's record of its start.
wait_new_script() {
  local _
  for _ in $(seq 80); do
    [ -s "$work/ran" ] && break
    sleep 0.25
  done
  [ -s "$work/ran" ] || fail "the new program never ran"
  grep -qx "started with 0 arguments: " "$work/ran" || fail "the new program got: $(cat "$work/ran")"
  [ "$(cat "$root/share/quillet/install-root")" = "0.2.0" ] ||
    fail "the root does not hold the package's tree"
  nothing_beside_root
}

# 1. Nothing unsaved: the restart follows at once, into the new program.
publish Quillet-0.2.0.tar
wt_start_app "$root/bin/quillet"
wt_wait_window
wt_menu_titles
old_pid=$app_pid
open_update_card
wt_point_and_click "$button_x" "$button_y"
wt_wait_log "Updated to Quillet v0.2.0. Restarting…" || fail "no install"
wait_exit
grep -q "GET /files/Quillet-0.2.0.tar" "$work/server.log" || fail "the package was not fetched"
[ "$(cat "$root/share/quillet/install-root")" = "0.2.0" ] || fail "the root does not hold 0.2.0"
nothing_beside_root
# The new program's window, and the process behind it. The old program has
# ended, so the window is the new one's: it may even carry the old window's
# id, as the display hands a new client the number a gone one had.
new_pid=""
for _ in $(seq 240); do
  win_id=$(xdotool search --onlyvisible --name '^Quillet' 2>/dev/null | head -n1) || true
  if [ -n "$win_id" ]; then
    new_pid=$(xdotool getwindowpid "$win_id" 2>/dev/null) || true
    [ -n "$new_pid" ] && [ "$new_pid" != "$old_pid" ] && break
    new_pid=""
  fi
  sleep 0.25
done
[ -n "$new_pid" ] || fail "the new program showed no window"
[ "$(readlink "/proc/$new_pid/exe")" = "$root/bin/quillet" ] ||
  fail "the new window belongs to $(readlink "/proc/$new_pid/exe")"
[ "$(tail -c ${#tag} "/proc/$new_pid/exe")" = "$tag" ] || fail "the new program is not the package's"
[ "$(tr '\0' '\n' <"/proc/$new_pid/cmdline" | wc -l)" = 1 ] ||
  fail "the new program got arguments: $(tr '\0' ' ' <"/proc/$new_pid/cmdline")"
wt_wait_window
wt_menu_titles
cp "$work/shot.png" "$work/new_program.png"
kill -TERM "$new_pid"
for _ in $(seq 120); do
  kill -0 "$new_pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$new_pid" 2>/dev/null && fail "the new program did not end on SIGTERM"
new_pid=""

# 2. Unsaved work: the program stays until the work is saved.
publish Quillet-0.2.0-script.tar.xz
make_root
wt_start_app "$root/bin/quillet"
wt_wait_window
wt_menu_titles
wt_zenity_answer "$work/Tone.wav"
wt_pick_item_for_dialog 1 3
wt_wait_log "Imported 'Tone' (1.00s) in " || fail "the import failed"
open_update_card
wt_point_and_click "$button_x" "$button_y"
wt_wait_log "Updated to Quillet v0.2.0. Save your work to restart." ||
  fail "the install did not wait for the unsaved work"
# The card's button is now "Save & Restart", with the notice above it.
find_card_button || fail "no Save & Restart button"
kill -0 "$app_pid" 2>/dev/null || fail "the program quit with unsaved work"
[ ! -e "$work/ran" ] || fail "the new program started before the work was saved"
cp "$work/shot.png" "$work/save_and_restart.png"
: >"$work/dialog.log"
wt_zenity_answer "$work/Kept"
wt_point_and_click "$button_x" "$button_y"
wt_wait_log "Saved project 'Kept.quillet' in " || fail "Save & Restart did not save"
grep -qxF -- "--save" "$work/dialog.log" || fail "no save dialog"
wait_exit
wait_new_script

# The saved project opens in the program (an installed one, not the stand-in).
make_root
wt_start_app "$root/bin/quillet"
wt_wait_window
wt_menu_titles
wt_zenity_answer "$work/Kept.quillet"
wt_pick_item_for_dialog 1 2
wt_wait_log "Opened 'Kept' (1 tracks, 0 markers) in " || fail "the saved project does not load"
wt_stop_app

# 3. A root the user cannot write: the package goes to Downloads.
unshare --mount --propagation private true 2>/dev/null || {
  echo "no private mount namespace here: the read-only root is skipped"
  echo "update install window test passed"
  exit 0
}
make_root
cat >"$work/read_only_run" <<RO
#!/bin/sh
mount --bind "$work/apps" "$work/apps" &&
  mount -o remount,bind,ro "$work/apps" "$work/apps" && exec "\$@"
echo "could not make the root's folder read-only"
exit 3
RO
chmod +x "$work/read_only_run"
: >"$work/app.log"
wt_start_app unshare --mount --propagation private "$work/read_only_run" "$root/bin/quillet"
wt_wait_window
wt_menu_titles
open_update_card
card_button_y=$button_y
wt_point_and_click "$button_x" "$button_y"
package="$HOME/Downloads/Quillet-0.2.0-linux_x86_64.tar.xz"
wt_wait_log "Downloaded & verified Quillet v0.2.0 ($package)." || fail "the package was not saved"
[ "$(sha256sum <"$package")" = "$(sha256sum <"$work/site/Quillet-0.2.0-script.tar.xz")" ] ||
  fail "Downloads holds other bytes than the package's"
command="mkdir -p '$root' && tar -xf '$package' -C '$root'"
wt_wait_log "Quillet-0.2.0-linux_x86_64.tar.xz is the Quillet v0.2.0 program package. Install it with: $command" ||
  fail "no install command for the saved package"
for _ in $(seq 40); do
  [ -s "$work/opened" ] && break
  sleep 0.25
done
[ "$(cat "$work/opened")" = "$HOME/Downloads" ] || fail "opened: $(cat "$work/opened" 2>/dev/null)"
[ "$(cat "$root/share/quillet/install-root")" = "0.1.0" ] || fail "the read-only root changed"
# The notice and the command lie between the card and its button, which moved down.
for _ in $(seq 40); do
  find_card_button || fail "the card is gone"
  [ "$button_y" -gt $((card_button_y + 40)) ] && break
  sleep 0.5
done
[ "$button_y" -gt $((card_button_y + 40)) ] ||
  fail "no notice and command under the card (button at $button_y, was $card_button_y)"
cp "$work/shot.png" "$work/saved_in_downloads.png"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
wt_stop_app
# The command, run as the user would run it, installs the package.
sh -c "$command" || fail "the install command failed"
[ "$(cat "$root/share/quillet/install-root")" = "0.2.0" ] || fail "the command did not install 0.2.0"
echo "update install window test passed"
