#!/usr/bin/env bash
# Installs dependencies, builds the real tool and runs it: on a built-in
# example (real show 0.1) or on the arguments given.  Only the tool and what
# it links are built; a failed configure or build prints its output, whose
# full text is also in build/logs/run-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
mkdir -p build/logs
log=build/logs/run-build.log
if ! { cmake --preset default && cmake --build --preset default --target real-cli; } >"$log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || cat "$log" >&2
  echo "run.sh: the build failed; full log in $log" >&2
  exit 1
fi
if [ $# -eq 0 ]; then set -- show 0.1; fi
exec build/default/tools/real "$@"
