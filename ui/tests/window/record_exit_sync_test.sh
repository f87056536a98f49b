#!/usr/bin/env bash
# Neither the start of a take nor the end of the program waits for a sync that
# guards nothing. Every sync of a take waits 6 s, as on a slow disk:
# 1. With every fsync of the program held 6 s too (a first take, whose
#    folders are made now), R starts the take at once: it runs on the screen
#    before any sync of the take or of its folders has ended.
# 2. A save right after the R that ends a take, then Ctrl+Q: the program
#    ends without waiting for the take's last sync, which guards a file the
#    project now holds.
# 3. SIGTERM right after the R that ends a take: the take is saved once in
#    "Recovered", and the program ends at once with status 0, without waiting
#    for the take's last sync and without saying a take stays; the next start
#    tells of the take once and leaves it there, once.
#   record_exit_sync_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init record_exit_sync pacat strace
strace -f --seccomp-bpf -o /dev/null -e trace=fsync true 2>/dev/null || {
  echo "no tracing of a child here: skipped"
  exit 77
}

wt_seed_config "$work/config"
wt_zenity_stand_in
mkdir -p "$work/tmp"
export QUILLET_SIMULATED_SYNC_WAIT_MS=6000
# What the program logs when a take's last sync has ended.
synced_text="frames on the disk"

# A stereo tone into the sink that feeds the microphone, for as long as the
# test runs.
python3 -c '
import math, struct, sys
block = b"".join(struct.pack("<ff", 0.3 * math.sin(i * 0.0572), 0.3 * math.sin(i * 0.0572))
                 for i in range(4800))
try:
    while True:
        sys.stdout.buffer.write(block)
except BrokenPipeError:
    pass
' | pacat --raw -d q_mic_feed --format=float32le --rate=48000 --channels=2 >/dev/null 2>&1 &
feed_pid=$!
stop_feed() { kill "$feed_pid" 2>/dev/null || true; }
trap 'stop_feed; wt_cleanup' EXIT

count_in_log() { grep -cF -- "$1" "$work/app.log" || true; }

# Red pixels in the status line (the left half of the window's bottom 28 px;
# the right half holds the red Tour button) of the last shot: the activity dot
# is red while a take runs.
status_red() { wt_status_red $((win_w / 2)); }
recording_drawn() { [ "$(status_red)" -gt 0 ]; }

# R starts a take: "Recording from" is logged. Pressed again should the frame
# have missed it (the log says at once whether it took), after $1 quarter
# seconds (20 unless given).
press_record() {
  local _
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$win_id" 2>/dev/null || true
    xdotool key --window "$win_id" r
    wt_wait_log "Recording from" "${1:-20}" && return 0
  done
  fail "R started no recording"
}

# R starts a take and, once it holds a tenth of a second (a take with no whole
# frame is no take to keep), R again ends it; its last sync then waits 6 s.
record_and_stop() {
  press_record
  local _
  for _ in $(seq 200); do
    [ "$(take_bytes "$WT_DATA/quillet/takes")" -ge $((4800 * 8)) ] && break
    sleep 0.05
  done
  [ "$(take_bytes "$WT_DATA/quillet/takes")" -ge $((4800 * 8)) ] || fail "the take did not grow"
  xdotool key --window "$win_id" r
  wt_wait_log "Recording finished (" || fail "R did not end the take"
}

# Waits for the program to end; fails unless it did within $1 tenths of a
# second. Sets $status.
wait_for_end() {
  local waited=0
  while kill -0 "$app_pid" 2>/dev/null && [ "$waited" -lt "$1" ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$2"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
}

# The display lets an ended program's window go in its own time: the next
# start must not find it.
window_gone() {
  local _
  for _ in $(seq 100); do
    [ -z "$(xdotool search --name '^Quillet' 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  fail "the ended program's window stayed"
}

wavs_in() { { find "$1" -maxdepth 1 -name '*.wav' 2>/dev/null || true; } | wc -l; }
take_bytes() {
  { find "$1" -maxdepth 1 -name '*.take-*.sf32' -printf '%s\n' 2>/dev/null || true; } | head -n 1 |
    grep . || echo 0
}
takes_in() { { find "$1" -maxdepth 1 -name '*.take-*.sf32' 2>/dev/null || true; } | wc -l; }

wt_start_xvfb

# 1. Every fsync held 6 s, and no takes folder yet: the first take makes it
# and its ancestors, whose entries must be synced as well. The take's syncs
# begin only after their own 6 s, so no fsync can have ended before then: a
# take drawn running while none has ended began without waiting for one. A
# start that synced the new folders itself would still be waiting for the
# first of them.
export WT_DATA="$work/data1"
TMPDIR="$work/tmp" wt_start_app strace -f --seccomp-bpf -o "$work/fsync.log" -e trace=fsync \
  -e inject=fsync:delay_enter=6000000 "$quillet"
wt_wait_window
wt_menu_titles
fsyncs_ended() { grep -E '^[0-9]+ +(<\.\.\. )?fsync.*= ' "$work/fsync.log" | wc -l; }
[ "$(fsyncs_ended)" = 0 ] || fail "the program synced a folder before R: $(cat "$work/fsync.log")"
# Long enough for a start that waits for every folder's sync.
press_record 240
wt_until "the status bar does not show the take running" recording_drawn
[ "$(fsyncs_ended)" = 0 ] ||
  fail "the take began only after a folder had been synced: $(cat "$work/fsync.log")"
[ "$(count_in_log "$synced_text")" = 0 ] || fail "a take's sync ended before the take was drawn"
[ "$(takes_in "$WT_DATA/quillet/takes")" = 1 ] || fail "no take in the takes folder"
echo "the take ran on the screen while its folders' syncs waited"
# Its end is no concern of this test: the traced program is killed.
quillet_pid=$(pgrep -P "$app_pid" -x quillet || true)
[ -n "$quillet_pid" ] || fail "no traced program"
kill -KILL "$quillet_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
window_gone

# 2. A save right after the R that ends a take, then Ctrl+Q. The save copies
# the take into the project file and syncs that: nothing is left for the
# take's last sync to guard, and the program ends well before that sync (6 s
# from the take's end) could have. Proven by the log, which says when a last
# sync ended: never before the program ended (a 4 s bound stands beside it, as
# the other outcome waits out the sync).
export WT_DATA="$work/data2"
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
wt_menu_titles
record_and_stop
wt_zenity_answer "$work/Song"
xdotool key --window "$win_id" ctrl+s
wt_wait_log "Saved project 'Song.quillet' in " || fail "Ctrl+S did not save the project"
[ "$(count_in_log "$synced_text")" = 0 ] || fail "the take's last sync ended before Ctrl+Q"
# The keys go down to the focused window through the server's own keyboard;
# the program may be gone before a release sent to its window could land, and
# keys left down in the server would be found held by the next start's window
# (which reads the keyboard's state when it gets the focus). So they are let
# go through the server's keyboard, whatever window has the focus then.
xdotool keydown --window "$win_id" ctrl+q 2>/dev/null || true
xdotool keyup ctrl+q 2>/dev/null || true
wait_for_end 40 "Ctrl+Q after a save did not end the program within 4 s"
[ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
[ "$(count_in_log "$synced_text")" = 0 ] ||
  fail "the program waited for the last sync of a take its project holds"
[ -s "$work/Song.quillet" ] || fail "no project file"
echo "Ctrl+Q after a save ended the program without waiting for the take's last sync"
window_gone

# 3. SIGTERM right after the R that ends a take: the take is saved as a synced
# WAV file in "Recovered" and the program ends without waiting for its last
# sync.
export WT_DATA="$work/data3"
recovered="$WT_DATA/quillet/Recovered"
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
wt_menu_titles
record_and_stop
kill -TERM "$app_pid"
wait_for_end 40 "SIGTERM after a take did not end the program within 4 s"
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
wt_wait_log "saved 1 takes of this run in $recovered" 1 || fail "the take was not saved"
[ "$(count_in_log "$synced_text")" = 0 ] ||
  fail "the program waited for the last sync of a take saved in Recovered"
[ "$(count_in_log "takes stay for the next start")" = 0 ] || fail "the log says a take stays"
[ "$(wavs_in "$recovered")" = 1 ] || fail "not one WAV file in Recovered: $(ls -R "$WT_DATA")"
[ "$(takes_in "$WT_DATA/quillet/takes")" = 0 ] || fail "the take stayed in the takes folder"
echo "SIGTERM after a take ended the program at once, the take in Recovered"
window_gone

# The next start tells of the take once and saves nothing twice.
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
wt_wait_log "Takes recovered from an earlier run: 1, saved as WAV files in $recovered" ||
  fail "the next start did not tell of the take"
[ "$(count_in_log "Takes recovered from an earlier run")" = 1 ] || fail "told more than once"
[ "$(wavs_in "$recovered")" = 1 ] || fail "the next start saved the take again"
wt_stop_app
echo "record exit sync test passed"
