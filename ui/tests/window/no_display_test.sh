#!/usr/bin/env bash
# Without a display the window cannot be made: the program says so on standard
# error, in a line beginning "Error: ", and exits with status 1.
#   no_display_test.sh <quillet executable>
set -uo pipefail
# The program's update check reaches no server: a closed loopback port.
export QUILLET_UPDATE_URL="http://127.0.0.1:9/quillet/latest.json"
quillet=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/quillet"
printf en >"$home/quillet/language.txt"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 XDG_CONFIG_HOME="$home" \
  "$quillet" >"$home/out" 2>"$home/err"
status=$?
[ "$status" = 1 ] || { echo "exit status $status, expected 1"; cat "$home/err"; exit 1; }
grep -q '^Error: ' "$home/err" || { echo "no line beginning 'Error: '"; cat "$home/err"; exit 1; }
echo "no display: $(grep '^Error: ' "$home/err")"
