#!/usr/bin/env bash
# Runs the explorer's browser test: `real serve` on a free loopback port,
# driven through the system chromium by playwright-core (installed from the
# committed lock file; no browser is downloaded).
# Usage: scripts/browser-test.sh [REAL_BINARY]   (default build/default/tools/real)
# EXPLORER_SCREENSHOT=docs/explorer.png refreshes the README's screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
export REAL_TOOL="$(realpath "${1:-build/default/tools/real}")"
command -v chromium >/dev/null || { echo "browser-test: chromium is missing (scripts/install-deps.sh)"; exit 1; }
cd tests/browser
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
node --test explorer.test.mjs
