#!/usr/bin/env bash
# Runs every built fuzz target for a short fixed number of runs over its seed
# corpus. A seed script fuzz/<name>.seeds.sh, when present, writes the corpus.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
runs=${QUILLET_FUZZ_RUNS:-20000}
shopt -s nullglob
for src in "$here"/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  bin="$build/fuzz/$name"
  [ -x "$bin" ] || { echo "fuzz: $name not built" >&2; exit 1; }
  corpus=$(mktemp -d)
  if [ -f "$here/$name.seeds.sh" ]; then bash "$here/$name.seeds.sh" "$corpus"; fi
  echo "fuzz: $name ($runs runs)"
  "$bin" -runs="$runs" -max_len=65536 -rss_limit_mb=4096 "$corpus" 2>"$corpus.log" || {
    tail -50 "$corpus.log" >&2; rm -rf "$corpus" "$corpus.log"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done
