#!/usr/bin/env bash
# Runs every built fuzz target for a short fixed number of runs over its seed
# corpus. A seed script fuzz/<name>.seeds.sh, when present, writes the corpus.
# The runs are counted so that each target gets a share of time of the same
# order: one import (a file written, probed, decoded, converted and written out
# again by a thread of its own) costs ten to forty times what one parse of a
# project or of a plug-in's state does, so it runs a quarter as many times and
# still takes the longest. QUILLET_FUZZ_RUNS sets one count for all of them.
# The runs of a target are shared out among as many processes as there are
# cores (QUILLET_FUZZ_JOBS), each with a random seed of its own over the same
# corpus: the import target spends most of its time in file input and output,
# and would otherwise keep one core of the machine busy for minutes.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
runs_of() {
  if [ -n "${QUILLET_FUZZ_RUNS:-}" ]; then echo "$QUILLET_FUZZ_RUNS"; return; fi
  case $1 in
    fuzz_import) echo 5000 ;;
    *) echo 20000 ;;
  esac
}
jobs=${QUILLET_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -ge 1 ] || jobs=1
shopt -s nullglob
for src in "$here"/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  bin="$build/fuzz/$name"
  [ -x "$bin" ] || { echo "fuzz: $name not built" >&2; exit 1; }
  runs=$(runs_of "$name")
  corpus=$(mktemp -d)
  if [ -f "$here/$name.seeds.sh" ]; then bash "$here/$name.seeds.sh" "$corpus"; fi
  echo "fuzz: $name ($runs runs in $jobs processes)"
  pids=()
  for job in $(seq "$jobs"); do
    share=$(( runs / jobs + (job <= runs % jobs ? 1 : 0) ))
    "$bin" -runs="$share" -max_len=65536 -rss_limit_mb=4096 "$corpus" 2>"$corpus.$job.log" &
    pids+=($!)
  done
  failed=0
  for job in $(seq "$jobs"); do
    if ! wait "${pids[$((job - 1))]}"; then
      tail -50 "$corpus.$job.log" >&2
      failed=1
    fi
  done
  rm -rf "$corpus" "$corpus".*.log
  [ "$failed" = 0 ] || exit 1
done
