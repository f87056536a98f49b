#!/usr/bin/env bash
# SIGTERM during a long export over an existing file: the program ends, the
# file it was replacing is byte for byte what it was, nothing it wrote is left
# beside the file or in its temporary folder. Before that, the start-up removes
# a sample file an ended run left behind.
#   export_signal_test.sh <quillet executable>
set -euo pipefail
quillet=$1
for tool in Xvfb xdotool sox cmp; do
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
  ls -la "$work" "$work/tmp" 2>/dev/null || true
  exit 1
}

# The stand-in file dialog answers with the path the test chose.
mkdir -p "$work/bin" "$work/tmp" "$work/config/quillet"
cat >"$work/bin/zenity" <<EOF
#!/bin/sh
echo call >>"$work/dialog.log"
cat "$work/answer"
EOF
chmod +x "$work/bin/zenity"
answer() { printf '%s\n' "$1" >"$work/answer"; }
printf 'en' >"$work/config/quillet/language.txt"
printf '1' >"$work/config/quillet/tour_seen_v1.txt"

# Six minutes of audio (the export of it outlasts the signal), and the file
# the export will be asked to replace.
sox -n -r 48000 -c 1 -b 16 "$work/Long.wav" synth 360 sine 220 gain -12
sox -n -r 48000 -c 2 -b 16 "$work/mix.wav" synth 0.5 sine 880
cp "$work/mix.wav" "$work/previous.wav"
# A sample file of a run that has ended (no process has this id and start).
sh -c 'exit 0' &
ended_pid=$!
wait "$ended_pid"
leftover="$work/tmp/.tmpAbC123.quillet-$ended_pid-1.sf32"
: >"$leftover"

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" \
  ASAN_OPTIONS="detect_leaks=0" LIBGL_ALWAYS_SOFTWARE=1 "$quillet" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 90 xdotool search --sync --onlyvisible --name '^Quillet$' | head -n1) ||
  fail "no window within 90 s"
[ ! -e "$leftover" ] || fail "the start-up left an ended run's sample file"

# Waits up to $2 seconds for a line of the log holding $1.
wait_log() {
  for _ in $(seq $(($2 * 4))); do
    grep -qF "$1" "$work/app.log" && return 0
    sleep 0.25
  done
  fail "no '$1' in the log within $2 s"
}
# Sends a key to the window until the stand-in dialog has been asked.
calls() { [ -f "$work/dialog.log" ] && wc -l <"$work/dialog.log" || echo 0; }
press_for_dialog() {
  local before
  before=$(calls)
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key --window "$wid" "$1"
    for _ in $(seq 40); do
      [ "$(calls)" != "$before" ] && return 0
      sleep 0.25
    done
  done
  fail "$1 opened no file dialog"
}

answer "$work/Long.wav"
sleep 1
press_for_dialog ctrl+i
wait_log "Imported 'Long'" 120

answer "$work/mix.wav"
press_for_dialog ctrl+e
# The export is under way once its temporary file is beside the target.
started=0
for _ in $(seq 400); do
  if compgen -G "$work/mix.*.wav.tmp" >/dev/null; then started=1; break; fi
  grep -qF "Exported" "$work/app.log" && fail "the export ended before the signal"
  sleep 0.05
done
[ "$started" = 1 ] || fail "the export never started"

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
grep -qF "Exported" "$work/app.log" && fail "the export finished before the signal reached it"
cmp -s "$work/mix.wav" "$work/previous.wav" || fail "the file the export was replacing changed"
! compgen -G "$work/mix.*.tmp" >/dev/null || fail "a temporary export file was left: $(ls "$work")"
# (The sound library keeps a folder of its own there when no server answers.)
left=$(find "$work/tmp" -mindepth 1 -not -path "$work/tmp/pulse-*")
[ -z "$left" ] || fail "files left in the temporary folder: $left"
echo "export signal test passed"
