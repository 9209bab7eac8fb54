#!/usr/bin/env bash
# Runs each fuzz target of the fuzz build for a bounded time, two at a time
# (FUZZ_JOBS to change). A target first replays its seeds (fuzz/seeds/<name>)
# and the inputs that once failed (fuzz/regressions/<name>), then explores. A
# crash, a leak or a time-out in any of them fails the run; the finding is
# left in the build folder as fuzz-<name>-crash-... (move it to
# fuzz/regressions/<name>/ with the fix).
# Usage: run-fuzzers.sh [build folder] [seconds per target] [target names...]
set -euo pipefail
BUILD="${1:-build-fuzz}"
SECONDS_EACH="${2:-20}"
shift $(( $# > 2 ? 2 : $# ))
JOBS="${FUZZ_JOBS:-2}"
ROOT="$PWD"

targets=()
for f in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name="$(basename "$f")"
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $BUILD/fuzz"; exit 1; }

run_one() {
  local name="$1" dirs=()
  mkdir -p "$BUILD/corpus/$name"
  for d in "$ROOT/fuzz/seeds/$name" "$ROOT/fuzz/regressions/$name"; do
    if [ -d "$d" ]; then dirs+=("$d"); fi
  done
  local rc=0
  (cd "$BUILD" && "./fuzz/$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="./fuzz-$name-" "corpus/$name" "${dirs[@]}" \
     >"fuzz-$name.log" 2>&1) || rc=$?
  echo "$rc" >"$BUILD/fuzz-$name.rc"
}

echo "== ${#targets[@]} fuzz targets, ${SECONDS_EACH}s each, $JOBS at a time"
status=0
report() {
  local name="$1" rc="$2"
  if [ "$rc" -ne 0 ]; then
    echo "fuzz target $name failed:"; tail -n 40 "$BUILD/fuzz-$name.log"; status=1
  else
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/fuzz-$name.log" |
      grep -o '[0-9]*$') inputs run, no failure"
  fi
}
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  rm -f "$BUILD/fuzz-$name.rc"
  run_one "$name" &
done
wait
for name in "${targets[@]}"; do
  report "$name" "$(cat "$BUILD/fuzz-$name.rc" 2>/dev/null || echo 1)"
done
exit $status
