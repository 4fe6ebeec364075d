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
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
