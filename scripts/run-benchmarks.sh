#!/usr/bin/env bash
# Runs every benchmark program of the bench build in turn. Each prints its own
# table with the ratio against a named peer measured in the same run.
set -euo pipefail
BUILD="${1:-build-bench}"
found=0
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
if [ "$found" -eq 0 ]; then
  echo "no benchmarks built"
fi
