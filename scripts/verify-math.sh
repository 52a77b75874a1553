#!/usr/bin/env bash
# The long differential run of the math functions' fast path against MPFR:
# scripts/verify-math.sh [COUNT] [JOBS] (default 10^7 random arguments per
# function and format, 8 jobs).  Each job runs tests/math-fast-test with its
# own seed and COUNT / JOBS arguments, in every direction where the test
# goes through the context API; the fallback counts are printed per job.
# CI runs it with a small COUNT in the default-tests stage.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000000}
jobs=${2:-8}
test=build/default/tests/math-fast-test
[ -x "$test" ] || cmake --build --preset default --target math-fast-test
mkdir -p build/logs
pids=()
for ((j = 0; j < jobs; j++)); do
  REAL_MATH_FAST_COUNT=$((count / jobs)) REAL_MATH_FAST_SEED=$((0x6d617468 + 1000 * j)) \
    "$test" >"build/logs/verify-math-$j.log" 2>&1 &
  pids+=($!)
done
status=0
for ((j = 0; j < jobs; j++)); do
  if ! wait "${pids[$j]}"; then
    status=1
    echo "verify-math: job $j FAILED (build/logs/verify-math-$j.log)"
    grep -m 20 -A3 "Failure" "build/logs/verify-math-$j.log" || true
  fi
done
# The fallbacks summed over the jobs, per format and function.
cat build/logs/verify-math-*.log | awk '/fallbacks in/ {
    key = $1 " " $2; fb[key] += $3; n[key] += $6 }
  END { for (k in fb) printf "%s %d fallbacks in %d\n", k, fb[k], n[k] }' |
  sort
[ $status -eq 0 ] && echo "verify-math: $count arguments per function and format: all equal to MPFR"
exit $status
