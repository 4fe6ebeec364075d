#!/usr/bin/env bash
# Draws the README's pictures with the batch tool: one generated graph routed by each heuristic
# (docs/heuristic1.png, docs/heuristic2.png, docs/heuristic3.png), and by Heuristic 3 in the
# orthogonal style (docs/heuristic3-orthogonal.png). Needs a build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
graph=$(mktemp --suffix=.json)
trap 'rm -f "$graph"' EXIT
./build/cli/kelvara-gen clustered 14 4 "$graph"
for h in 1 2 3; do
  ./build/cli/kelvara-route --heuristic "$h" --png "docs/heuristic$h.png" "$graph"
done
./build/cli/kelvara-route --heuristic 3 --style orthogonal --png docs/heuristic3-orthogonal.png "$graph"
