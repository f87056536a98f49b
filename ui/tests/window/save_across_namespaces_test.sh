#!/usr/bin/env bash
# A save in progress in another process namespace (a container sharing the
# user's folders) is never taken by a start of the program here: a program
# saves a project from its own PID namespace, every fsync of it held for
# seconds as a slow disk would hold it, and the real program starts on the same
# folders meanwhile. The start leaves the save's temporary file and its record
# alone, and the save ends with the project on the disk.
#   save_across_namespaces_test.sh <quillet executable> <saving child>
set -euo pipefail
quillet=$1
saver=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init save_across_namespaces unshare strace

unshare --pid --fork --mount-proc true 2>/dev/null || {
  echo "no private PID namespace here: skipped"
  exit 77
}

wt_seed_config "$work/config"
mkdir -p "$work/projects"
target="$work/projects/Song.quillet"
records="$work/config/quillet/saves in progress"

# Seconds every fsync of the save waits: long enough that the program below
# starts while the save's temporary file waits for its own.
# The leak checker of a sanitizer build cannot run in a traced program.
ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  unshare --pid --fork --mount-proc \
  strace -f -o "$work/strace.log" -e trace=fsync -e inject=fsync:delay_enter=15000000 \
  "$saver" save "$target" 20 "$work/progress" >"$work/saver.log" 2>&1 &
saver_pid=$!

temporaries() { find "$work/projects" -maxdepth 1 -name 'Song.*.quillet.tmp' | sort; }
for _ in $(seq 1200); do
  [ -n "$(temporaries)" ] && break
  kill -0 "$saver_pid" 2>/dev/null || { cat "$work/saver.log"; fail "the save ended before its temporary file was made"; }
  sleep 0.1
done
temporary=$(temporaries)
[ -n "$temporary" ] || fail "no temporary file of the save"
record=$(find "$records" -name '*.save' | sort)
[ -n "$record" ] || fail "no record of the save in progress"

wt_start_xvfb
wt_start_app "$quillet"
wt_wait_window
wt_wait_log "start-up took" || fail "the program did not start"
# The before: the start judged the folders while the save was still going on.
[ "$(cat "$work/progress")" = saving ] || fail "the save ended before the program started"
[ "$(temporaries)" = "$temporary" ] || fail "the start removed the save's temporary file"
[ "$(find "$records" -name '*.save' | sort)" = "$record" ] || fail "the start removed the save's record"
grep -F "of saves cut short" "$work/app.log" && fail "the start took a save in progress"
wt_stop_app

wait "$saver_pid" || { cat "$work/saver.log"; fail "the saving program failed"; }
[ "$(cat "$work/progress")" = saved ] || { cat "$work/saver.log"; fail "the save did not end: $(cat "$work/progress")"; }
[ -s "$target" ] || fail "the project is not on the disk"
[ -z "$(temporaries)" ] || fail "the save left its temporary file"
echo "ok: a save of another namespace kept while the program started; saved"
