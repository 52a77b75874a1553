#!/usr/bin/env bash
# Records the golden corpus (tests/data/golden/corpus.xz) from the tool of
# the x86-64 default build: run it after a change to the tool's output, and
# commit the corpus with the change.  The golden test of every host
# (x86-64, s390x, i686 ...) then compares its own output with it, byte for
# byte (scripts/golden.py says what the corpus holds).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(uname -m)" != x86_64 ]; then
  echo "regenerate-golden: the corpus is recorded on x86-64 only" >&2
  exit 2
fi
cmake --preset default >/dev/null
cmake --build --preset default --target real-cli
python3 scripts/golden.py write build/default/tools/real \
  tests/data/golden/corpus.xz </dev/null
