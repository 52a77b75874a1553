#!/usr/bin/env bash
# Installs dependencies, builds the project and runs its main program on a
# built-in example.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
if [ $# -eq 0 ]; then set -- show 0.1; fi
build/default/tools/real "$@"
