#!/usr/bin/env bash
# Route and drag-step times of the WebAssembly core in node and headless Chromium beside the native core.
# Usage: scripts/bench-web.sh [BUILD_DIR [RUNS]]  (a native build with the Python module and the web build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
cmake --build "$build" -j2 --target kelvara_web kelvara_python >/dev/null
exec node web/test/bench.mjs "$build/web" "$build" "${2:-3}"
