#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite (GUI tests under Xvfb, the
# Python tests with pytest, the Debian package unpacked and used, the WebAssembly package in node and
# the demo page in headless Chromium),
# a bounded fuzzing run of the graph-file, DOT and GraphML readers, then the core tests again built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

echo "== Release build and full test suite"
bash scripts/build.sh
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$(nproc)"
# The suite holds the Python tests (pytest; any exit code but 0 fails them, "no tests" too) and
# the Debian package test, the web package's node test, the page's browser test and the real-file
# corpus; a build that left any out must not pass unnoticed.
for t in test_python test_package test_web_package test_web_browser test_corpus; do
  ctest --test-dir build -N -R "^$t\$" | grep -q "Total Tests: 1" || { echo "test.sh: $t is not in the suite" >&2; exit 1; }
done
# A browser test that gave way says why (only where Chromium cannot start).
grep -h "^SKIP: Chromium" build/Testing/Temporary/LastTest.log || true

if command -v clang++ >/dev/null; then
  # The fuzzing time is shared by the three readers: half for the graph file, a quarter each for
  # DOT and GraphML, each starting from the test files of its own format.
  total=${KELVARA_FUZZ_SECONDS:-60}
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_FUZZ=ON \
    -DKELVARA_GUI=OFF -DKELVARA_BENCH=OFF >/dev/null
  cmake --build build-fuzz --target fuzz_graph_file fuzz_dot_file fuzz_graphml_file -j"$(nproc)"
  fuzz() {  # target seconds seed-files...
    local target=$1 seconds=$2 corpus
    shift 2
    echo "== Fuzzing ${target#fuzz_} for ${seconds} s"
    corpus=$(mktemp -d)
    cp "$@" "$corpus"/
    # A crash is written to build-fuzz/crash-*: keep it in tests/data/regression as a test.
    ./build-fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len=4096 \
      -artifact_prefix=build-fuzz/ -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
    rm -rf "$corpus"
  }
  fuzz fuzz_graph_file $((total / 2)) tests/data/valid/*.json tests/data/invalid/*.json tests/data/regression/*.json
  fuzz fuzz_dot_file $((total / 4)) tests/data/dot/*/*.dot
  fuzz fuzz_graphml_file $((total - total / 2 - total / 4)) tests/data/graphml/*/*.graphml
fi

echo "== Core tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_SANITIZE=ON -DKELVARA_GUI=OFF \
  -DKELVARA_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"

