#!/usr/bin/env bash
# Line and region coverage of the module reached by the fuzz corpora: builds
# the fuzz targets with clang's source-based coverage (build/fuzz-cov, no
# sanitizers), replays each target's committed seeds and what scripts/fuzz.sh
# kept in build/fuzz-work/NAME, and prints llvm-cov's report for the module's
# sources (real/ and decimal/), per target and for all targets together.
# Usage: scripts/fuzz-coverage.sh [TARGET...] (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
all=(fuzz-parse fuzz-nan fuzz-decode fuzz-print fuzz-arith fuzz-expr
     fuzz-digits)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all[@]}"); fi

build=build/fuzz-cov
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DREAL_FUZZ=ON \
  -DREAL_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$flags" >/dev/null
ninja -C "$build" "${targets[@]}" >/dev/null

profiles=()
objects=()
for t in "${targets[@]}"; do
  dirs=("fuzz/corpus/$t")
  if [ -d "build/fuzz-work/$t" ]; then dirs+=("build/fuzz-work/$t"); fi
  LLVM_PROFILE_FILE="$build/$t.profraw" "$build/fuzz/$t" -runs=0 "${dirs[@]}" \
    >"$build/$t.replay.log" 2>&1
  llvm-profdata merge -sparse "$build/$t.profraw" -o "$build/$t.profdata"
  echo "== $t"
  llvm-cov report "$build/fuzz/$t" -instr-profile="$build/$t.profdata" \
    real decimal | tail -n 1
  profiles+=("$build/$t.profdata")
  objects+=(-object "$build/fuzz/$t")
done
llvm-profdata merge -sparse "${profiles[@]}" -o "$build/all.profdata"
echo "== all targets"
llvm-cov report "${objects[@]:1}" -instr-profile="$build/all.profdata" real decimal
