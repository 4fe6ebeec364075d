#!/usr/bin/env bash
# Builds the routing core as WebAssembly with Debian's emscripten into build-web/ (or $1), and lays
# out there the npm package (package/) and the demo page with the package beside it (demo/).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-web}")
# Debian's emscripten runs its JS tools with the machine's node, which must find Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so that another clone (CI's) finds the same objects cached.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
# Configured once; the build re-runs cmake itself when web/CMakeLists.txt or core/CMakeLists.txt change.
# (-Wno-dev: the core's shared library is built static here, as the platform has no other kind.)
[ -f "$out/wasm/CMakeCache.txt" ] ||
  emcmake cmake -S web -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release -Wno-dev "${launcher[@]}" >/dev/null
cmake --build "$out/wasm" -j"${KELVARA_JOBS:-$(nproc)}"

rm -rf "$out/package" "$out/demo"
mkdir -p "$out/package" "$out/demo"
cp web/package/package.json web/package/index.js web/package/index.d.ts web/package/README.md "$out/package/"
cp "$out/wasm/kelvara_core.mjs" "$out/wasm/kelvara_core.wasm" "$out/package/"
cp -r web/demo/. "$out/demo/"
cp -r "$out/package" "$out/demo/kelvara"
echo "build-web: $out/package ($(gzip -9c "$out/package/kelvara_core.wasm" | wc -c) bytes of wasm gzipped)"
