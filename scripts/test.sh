#!/usr/bin/env bash
# Installs dependencies, then builds and runs every test in the default and
# the sanitizer build, with a short pass of every fuzz target in between.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "== default build"
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
echo "== browser test of the explorer"
scripts/browser-test.sh build/default/tools/real

echo "== sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan
echo "== short fuzz pass"
scripts/fuzz.sh 10
ctest --preset asan
