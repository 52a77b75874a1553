#!/usr/bin/env bash
# Installs what the tool needs, builds the real tool and runs it: on a
# built-in example (real show 0.1) or on the arguments given.  Only the tool
# and what it links are built, in build/run (the tests, benchmarks and the
# Python package are left out, and so are their dependencies, which
# scripts/test.sh installs); a failed configure or build prints its output,
# whose full text is also in build/logs/run-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh tool
mkdir -p build/logs
log=build/logs/run-build.log
if ! { cmake --preset default -B build/run -DREAL_BUILD_TESTS=OFF \
         -DREAL_BUILD_BENCHMARKS=OFF -DREAL_BUILD_PYTHON=OFF &&
       cmake --build build/run --target real-cli; } >"$log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || cat "$log" >&2
  echo "run.sh: the build failed; full log in $log" >&2
  exit 1
fi
if [ $# -eq 0 ]; then set -- show 0.1; fi
exec build/run/tools/real "$@"
