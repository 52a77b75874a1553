#!/usr/bin/env bash
# Builds the fuzz targets (sanitizer build) and runs each one for a bounded
# time, all at once: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 60).
# New inputs go to build/fuzz-work/NAME; the committed seed corpus in
# fuzz/corpus/NAME is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(fuzz-parse fuzz-nan fuzz-decode fuzz-print fuzz-arith fuzz-expr
         fuzz-reference fuzz-digits fuzz-tool
         fuzz-serve)

cmake --preset asan >/dev/null
cmake --build --preset asan --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in "${targets[@]}"; do
  work=build/fuzz-work/$t
  mkdir -p "$work" "fuzz/corpus/$t"
  build/asan/fuzz/$t -max_total_time="$seconds" -timeout=20 \
    -artifact_prefix="build/fuzz-work/$t-" -print_final_stats=1 \
    "$work" "fuzz/corpus/$t" >"build/fuzz-work/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -E '^stat::number_of_executed_units' "build/fuzz-work/$t.log" | awk '{print $2}')
    echo "fuzz: $t ok (${runs:-?} runs in ${seconds}s)"
  else
    echo "fuzz: $t FAILED; see build/fuzz-work/$t.log"
    tail -30 "build/fuzz-work/$t.log"
    status=1
  fi
done
exit $status
