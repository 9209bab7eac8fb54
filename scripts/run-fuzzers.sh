#!/usr/bin/env bash
# Runs each fuzz target of the fuzz build for a bounded time. A crash, a leak or
# a time-out in any of them fails the run; the finding is left in the build folder.
set -euo pipefail
BUILD="${1:-build-fuzz}"
SECONDS_EACH="${2:-60}"
status=0
for f in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name="$(basename "$f")"
  corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  if [ -d "fuzz/seeds/$name" ]; then seeds+=("$PWD/fuzz/seeds/$name"); fi
  echo "== $name for ${SECONDS_EACH}s"
  if ! (cd "$BUILD" && "./fuzz/$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="./fuzz-$name-" "corpus/$name" "${seeds[@]}" 2>"fuzz-$name.log"); then
    echo "fuzz target $name failed:"; tail -n 40 "$BUILD/fuzz-$name.log"; status=1
  else
    tail -n 2 "$BUILD/fuzz-$name.log"
  fi
done
exit $status
