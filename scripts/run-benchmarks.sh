#!/usr/bin/env bash
# Runs every benchmark program of the bench build in turn. Each prints its own
# table with the ratio against a named peer measured in the same run.
# --short: the whole-program benchmark runs fewer cases with shorter windows.
set -euo pipefail
BUILD="${1:-build-bench}"
SHORT="${2:-}"
found=0
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = bench_app ] && [ -n "$SHORT" ]; then
    "$b" --short
  else
    "$b"
  fi
done
if [ "$found" -eq 0 ]; then
  echo "no benchmarks built"
fi
