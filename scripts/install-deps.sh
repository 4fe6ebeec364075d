#!/usr/bin/env bash
# Installs every Debian package Kelvara needs to build, run and test; does nothing when all are present.
set -euo pipefail
PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libtinyxml-dev nlohmann-json3-dev
  libgraphviz-dev graphviz graphviz-doc libtinyxml2-dev libexpat1-dev libcairo2-dev
  poppler-utils librsvg2-bin python3-pil
  xvfb xauth
  clang
  dpkg-dev file
  python3-dev pybind11-dev python3-pytest python3-networkx python3-matplotlib
  emscripten chromium
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm for the web build and its tests: Debian's, unless the machine has its own.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser test's driver (puppeteer-core), exactly as web/test/package-lock.json pins it.
web_tests="$(dirname "$0")/../web/test"
if [ ! -f "$web_tests/node_modules/.package-lock.json" ] ||
   [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules/.package-lock.json" ]; then
  echo "Installing the web tests' node packages (npm ci)"
  (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
