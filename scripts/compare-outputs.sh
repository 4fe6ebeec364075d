#!/usr/bin/env bash
# Routes the generator families with two builds of kelvara-route and compares the graph files and
# SVG drawings they write byte for byte (the log aside, which newer builds no longer write).
# Usage: scripts/compare-outputs.sh OLD_BUILD_DIR NEW_BUILD_DIR [SIZE...]  (default sizes: 60 300)
set -euo pipefail
old=$1 new=$2
shift 2
[ $# -gt 0 ] && sizes=("$@") || sizes=(60 300)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0 compared=0
for family in random grid clustered random-far clustered-far; do
  for n in "${sizes[@]}"; do
    "$new/cli/kelvara-gen" "$family" "$n" 7 "$work/g.json"
    for h in 1 2 3; do
      for b in old new; do
        dir=${!b}
        "$dir/cli/kelvara-route" --heuristic "$h" --out "$work/$b.json" --svg "$work/$b.svg" "$work/g.json" >/dev/null
        # Builds that still write the log into the graph file: the log line is left out.
        sed -i -E -e 's/trvala [0-9.]+ sek/trvala T sek/g' -e '/^\t"log": /d' "$work/$b.json"
      done
      compared=$((compared + 1))
      if ! cmp -s "$work/old.json" "$work/new.json" || ! cmp -s "$work/old.svg" "$work/new.svg"; then
        echo "differs: $family $n heuristic $h"
        differ=$((differ + 1))
      fi
    done
  done
done
echo "$((compared - differ)) passed, $differ failed"
[ "$differ" -eq 0 ]
