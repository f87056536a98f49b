#!/usr/bin/env bash
# A save in progress in another process namespace (a container sharing the
# user's folders) is never taken by a start of the program here: a program
# saves a project from its own PID namespace, each of its fsyncs held as a slow
# disk would hold it, and the real program starts on the same folders
# meanwhile. The start leaves the save's temporary file and its record alone,
# and the save ends with the project on the disk, byte for byte what it wrote.
#
# The test is the slow disk: the saving program's tracer raises SIGUSR1 as each
# fsync returns, and the program waits there until the test lets that sync go
# (quillet_killed_child's gate). The syncs are let go one by one until one is
# held while the temporary file exists; that hold lasts until the program here
# has started and swept the folders, however long a busy machine takes.
#   save_across_namespaces_test.sh <quillet executable> <saving child>
set -Eeuo pipefail
quillet=$1
saver=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init save_across_namespaces unshare strace
# Whatever step fails says which, even one with no message of its own.
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR

unshare --pid --fork --mount-proc true 2>/dev/null || {
  echo "no private PID namespace here: skipped"
  exit 77
}

wt_seed_config "$work/config"
mkdir -p "$work/projects"
target="$work/projects/Song.quillet"
records="$work/config/quillet/saves in progress"
mkfifo "$work/gate"
: >"$work/holds"

# The leak checker of a sanitizer build cannot run in a traced program. The
# namespace ends with unshare, so that a held save never outlives the test
# (SIGKILL: unshare blocks SIGTERM for its child's sake).
ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  unshare --pid --fork --kill-child --mount-proc \
  strace -f -y -o "$work/strace.log" -e trace=fsync -e inject=fsync:signal=SIGUSR1 \
  "$saver" save "$target" 20 "$work/progress" "$work/gate" "$work/holds" \
  >"$work/saver.log" 2>&1 &
saver_pid=$!
trap 'kill -KILL "$saver_pid" 2>/dev/null || true; wt_cleanup' EXIT

temporaries() { find "$work/projects" -maxdepth 1 -name 'Song.*.quillet.tmp' | sort; }
save_records() { { find "$records" -name '*.save' 2>/dev/null || true; } | sort; }
holds() { wc -l <"$work/holds"; }
# What the saving program said and the syncs it made, for a failure's message.
saver_said() {
  echo "the saving program's progress: $(cat "$work/progress" 2>/dev/null || echo none)"
  echo "its output:"
  cat "$work/saver.log"
  echo "its syncs:"
  cat "$work/strace.log"
}
# Lets the held sync go: 'n' that one, 'a' every one from now on. Bounded, as
# a FIFO whose reader has gone would take the byte never.
release() {
  timeout 60 bash -c 'printf "%s" "$1" >"$2"' release "$1" "$work/gate" ||
    { saver_said; fail "the saving program took no '$1' from its gate"; }
}
# Waits until the saving program holds its Nth sync; false when it ended first
# (or never got there in four minutes).
wait_hold() {
  local _
  for _ in $(seq 2400); do
    [ "$(holds)" -ge "$1" ] && return 0
    kill -0 "$saver_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(holds)" -ge "$1" ]
}

# Each sync let go until one is held with the temporary file on the disk.
held=0
temporary=""
while [ -z "$temporary" ]; do
  [ "$held" = 0 ] || release n
  wait_hold $((held + 1)) || {
    saver_said
    fail "the save ended (or stalled) after $held syncs, none held while its temporary file existed"
  }
  held=$((held + 1))
  temporary=$(temporaries)
done
record=$(save_records)
# The before: the save is at work, its temporary file and record on the disk.
[ -n "$record" ] || { saver_said; fail "no record of the save in progress at its sync $held"; }
[ "$(cat "$work/progress")" = saving ] || { saver_said; fail "the save is not at work while held"; }
written=$(stat -c '%i %s %y' "$temporary")
written_sum=$(sha256sum <"$temporary")
echo "held at sync $held: $(basename "$temporary") ($written), $(basename "$record")"

wt_start_xvfb
wt_start_app "$quillet"
wt_wait_window
# Logged once the start has swept what ended runs left.
wt_wait_log "start-up took" || fail "the program did not start"
# The start judged the folders while the save was held at work.
[ "$(holds)" = "$held" ] && kill -0 "$saver_pid" 2>/dev/null ||
  { saver_said; fail "the save did not stay held while the program started"; }
[ "$(temporaries)" = "$temporary" ] ||
  fail "the start removed the save's temporary file: now '$(temporaries)'"
[ "$(save_records)" = "$record" ] || fail "the start removed the save's record: now '$(save_records)'"
! grep -F "of saves cut short" "$work/app.log" || fail "the start took a save in progress"
wt_stop_app

# Every later sync goes.
release a
wait "$saver_pid" || { saver_said; fail "the saving program failed"; }
[ "$(cat "$work/progress")" = saved ] || { saver_said; fail "the save did not end saved"; }
[ -z "$(temporaries)" ] || fail "the save left its temporary file: $(temporaries)"
[ -z "$(save_records)" ] || fail "the save left its record: $(save_records)"
[ -f "$target" ] || fail "the project is not on the disk"
[ "$(stat -c '%i %s %y' "$target")" = "$written" ] && [ "$(sha256sum <"$target")" = "$written_sum" ] ||
  fail "the project is not the file the save wrote ($written): $(stat -c '%i %s %y' "$target")"
clips=$(python3 "$here/project_manifest.py" clips "$target")
[ "$clips" = "$(printf 'rate 48000\nclip 0 0 0 2621440 Long')" ] || fail "the project holds: $clips"
echo "ok: a save of another namespace held at work while the program started; saved whole"
