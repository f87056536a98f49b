#!/usr/bin/env bash
# Takes left on a data folder that a start elsewhere sees: the program killed
# while recording, then started again in a private mount namespace whose boot
# id (and machine id) are other files bound over the real ones.
#  - The same machine after a boot (a crash and a quick reboot): the first
#    start saves the take at once, its file last written before this boot
#    began. A take under the same ids being written while that start runs, by
#    a writer holding no lock (a twin cloned with this machine's id, on a share
#    whose locks do not reach here), stays where it is, whole.
#  - Another machine sharing the folder, whose lock it cannot see: the take,
#    unwritten for minutes, is copied into Recovered once and stays where it
#    is, its saved sample file stays too, and a second start copies nothing
#    again. Back on its own machine, the take is recovered and the sample
#    file swept.
#   takes_across_machines_test.sh <quillet executable>
set -euo pipefail
quillet=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init takes_across_machines unshare mount pacat sox

[ -f /etc/machine-id ] || { echo "no /etc/machine-id: skipped"; exit 77; }
unshare --mount --propagation private mount --bind /etc/machine-id /etc/machine-id 2>/dev/null || {
  echo "no private mount namespace with bind mounts here: skipped"
  exit 77
}

wt_seed_config "$work/config"
mkdir -p "$work/tmp"
takes="$work/data/quillet/takes"
recovered="$work/data/quillet/Recovered"

# A tone into the sink that feeds the microphone, for as long as the test runs.
sox -n -r 48000 -c 2 -b 32 -e floating-point -t raw - synth 3600 sine 440 gain -6 2>/dev/null |
  pacat --raw -d q_mic_feed --format=float32le --rate=48000 --channels=2 >/dev/null 2>&1 &
feed_pid=$!
stop_feed() { kill "$feed_pid" 2>/dev/null || true; }
twin_pid=""
stop_twin() { [ -z "$twin_pid" ] || kill "$twin_pid" 2>/dev/null || true; }
trap 'stop_feed; stop_twin; wt_cleanup' EXIT

# Ids other than this machine's, in the files' own forms: the first that
# differs from the real one in the digits a stamp keeps.
other_id() {
  local real=$1 id
  shift
  for id in "$@"; do
    [ "$(tr -d '-' <"$real" | cut -c1-12)" != "$(tr -d '-' <<<"$id" | cut -c1-12)" ] &&
      { echo "$id"; return; }
  done
}
other_id /proc/sys/kernel/random/boot_id 01234567-89ab-4cde-8f01-23456789abcd \
  fedcba98-7654-4321-8fed-cba987654321 >"$work/boot_id"
other_id /etc/machine-id 0123456789abcdef0123456789abcdef fedcba9876543210fedcba9876543210 \
  >"$work/machine_id"

# elsewhere <boot id file> <machine id file> <program> [args]: run in the mount
# namespace unshare made, with those files over the boot id and machine id.
cat >"$work/elsewhere" <<'RUN'
#!/bin/sh
boot=$1 machine=$2
shift 2
mount --bind "$boot" /proc/sys/kernel/random/boot_id &&
  mount --bind "$machine" /etc/machine-id && exec "$@"
echo "could not bind the ids over"
exit 3
RUN
chmod +x "$work/elsewhere"
start_elsewhere() {
  TMPDIR="$work/tmp" wt_start_app unshare --mount --propagation private "$work/elsewhere" "$1" "$2" "$quillet"
  wt_wait_window
  # What the program sees is what was bound over.
  [ "$(cat "/proc/$app_pid/root/proc/sys/kernel/random/boot_id" 2>/dev/null || true)" != \
    "$(cat /proc/sys/kernel/random/boot_id)" ] || fail "the program sees this boot's id"
}

takes_now() { { find "$takes" -maxdepth 1 -name '*.take-48000-2.sf32' 2>/dev/null || true; } | sort; }
wavs_now() { { find "$recovered" -maxdepth 1 -name '*.wav' 2>/dev/null || true; } | sort; }

# Records with the program started here until the take holds half a second,
# then kills the program; $take is the take it left.
record_then_kill() {
  local _
  take=""
  TMPDIR="$work/tmp" wt_start_app "$quillet"
  wt_wait_window
  wt_menu_titles
  # R records; pressed again should the frame have missed it.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$win_id" 2>/dev/null || true
    xdotool key --window "$win_id" r
    for _ in $(seq 40); do
      take=$(takes_now | head -n 1)
      [ -n "$take" ] && break 2
      sleep 0.25
    done
  done
  [ -n "$take" ] || fail "R started no recording"
  for _ in $(seq 240); do
    [ "$(stat -c %s "$take")" -ge $((48000 * 8 / 2)) ] && break
    sleep 0.25
  done
  [ "$(stat -c %s "$take")" -ge $((48000 * 8 / 2)) ] || fail "the take did not grow"
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  cp "$take" "$work/take.raw"
}

# The WAV file $1 holds the take's whole frames ($work/take.raw).
holds_the_take() {
  python3 - "$1" "$work/take.raw" <<'PY'
import sys
wav, take = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
whole = len(take) // 8 * 8
assert whole > 0 and wav[58:] == take[:whole], "the WAV does not hold the take"
PY
}

wt_start_xvfb

# 1. This machine, another boot: the take, written before this boot began,
# saved at once by the first start; the twin's live take left whole.
record_then_kill
btime=$(awk '$1 == "btime" { print $2 }' /proc/stat)
touch -d "@$((btime - 10))" "$take"
take_name=$(basename "$take")
twin="$takes/.tmpTwin01${take_name#.tmp??????}"
# The twin's writer: a tenth of a second of stereo every tenth of a second,
# each block also kept in $work/twin.raw, until $work/twin.stop is there.
python3 - "$twin" "$work/twin.stop" "$work/twin.raw" <<'PY' &
import os, struct, sys, time
take, stop, record = sys.argv[1:]
fd = os.open(take, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_APPEND)
with open(record, "wb") as kept:
    n = 0
    while not os.path.exists(stop):
        n += 1
        block = struct.pack("<f", n) * 9600
        assert os.write(fd, block) == len(block)
        kept.write(block)
        kept.flush()
        time.sleep(0.1)
PY
twin_pid=$!
twin_size() { stat -c %s "$twin" 2>/dev/null || echo 0; }
for _ in $(seq 120); do
  [ "$(twin_size)" -ge $((2 * 76800)) ] && break
  sleep 0.25
done
[ "$(twin_size)" -ge $((2 * 76800)) ] || fail "the twin's writer did not write"
start_elsewhere "$work/boot_id" /etc/machine-id
[ ! -e "$take" ] || fail "the take of an earlier boot of this machine was left"
[ "$(wavs_now | wc -l)" = 1 ] || fail "not one WAV file, for the take alone: $(ls -R "$work/data")"
holds_the_take "$(wavs_now)" || fail "the recovered take is wrong"
wt_wait_log "Takes recovered from an earlier run: 1, saved as WAV files in $recovered" ||
  fail "the start did not tell of the recovered take"
# The twin's take is still the file its writer writes: it grows on under its name.
[ -e "$twin" ] || fail "the twin's live take was moved or removed"
size=$(twin_size)
for _ in $(seq 120); do
  [ "$(twin_size)" -gt "$size" ] && break
  sleep 0.25
done
[ "$(twin_size)" -gt "$size" ] || fail "the twin's take no longer grows under its name"
touch "$work/twin.stop"
wait "$twin_pid" || { twin_pid=""; fail "the twin's writer failed"; }
twin_pid=""
cmp -s "$twin" "$work/twin.raw" || fail "the twin's take does not hold what its writer wrote"
wt_stop_app
rm "$twin"

# 2. Another machine: a take it stopped minutes ago, and a take it saved (its
# plain sample file name), both in the shared takes folder.
record_then_kill
plain=${take%.take-48000-2.sf32}.sf32
cp "$take" "$plain"
touch -d '-3 minutes' "$take" "$plain"
first_wav=$(wavs_now)
start_elsewhere "$work/boot_id" "$work/machine_id"
[ -e "$take" ] || fail "the take of another machine was moved or removed"
cmp -s "$take" "$work/take.raw" || fail "the take of another machine was changed"
[ -e "$plain" ] || fail "the saved sample file of another machine was removed"
copy=$(comm -13 <(echo "$first_wav") <(wavs_now))
[ "$(echo "$copy" | grep -c .)" = 1 ] || fail "not one copy of the take: $(wavs_now)"
holds_the_take "$copy" || fail "the copy of the take is wrong"
wt_wait_log "Takes recovered from an earlier run: 1, saved as WAV files in $recovered" ||
  fail "the start did not tell of the copied take"
wt_stop_app
# A second start there copies nothing again, and leaves both files.
start_elsewhere "$work/boot_id" "$work/machine_id"
[ "$(wavs_now | wc -l)" = 2 ] || fail "the take was copied again: $(wavs_now)"
[ -e "$take" ] && [ -e "$plain" ] || fail "a second start took the files of another machine"
! grep -qF "Takes recovered from an earlier run" "$work/app.log" || fail "a second start told of a take"
wt_stop_app

# 3. Back on its own machine and boot: its program has ended, so the take is
# recovered (one more WAV file) and the saved sample file swept.
TMPDIR="$work/tmp" wt_start_app "$quillet"
wt_wait_window
[ ! -e "$take" ] || fail "the take stayed on its own machine"
[ ! -e "$plain" ] || fail "the sample file of an ended run stayed on its own machine"
[ "$(wavs_now | wc -l)" = 3 ] || fail "the take was not recovered on its own machine"
wt_stop_app
echo "takes across machines test passed"
