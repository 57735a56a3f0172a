#!/usr/bin/env bash
# The browser build's tests: builds it (scripts/web/build.sh), checks that the program under node
# plays exactly as the desktop program does, then drives the page in Debian's headless chromium
# (web/tests/page.test.mjs, puppeteer-core from web/package-lock.json through `npm ci`).
#   scripts/web/test.sh NATIVE_CONVOY
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/scratch-home.sh web-test
native=${1:?usage: scripts/web/test.sh PATH_TO_NATIVE_CONVOY}
native=$(cd "$(dirname "$native")" && pwd)/$(basename "$native")
started=$SECONDS

./scripts/web/build.sh
echo "web: built in $((SECONDS - started)) s"

# The same seed gives the same levels, the same log and the same stored data on both builds.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node_convoy=(node --no-experimental-fetch build/web/src/convoy-node.js)
for run in "6 1" "3 3"; do
  set -- $run
  args=(--headless --autopilot --levels "$1" --seed "$2")
  "$native" "${args[@]}" --data-dir "$work/native-$2" --log "$work/native-$2.jsonl" >"$work/native-$2.txt" 2>/dev/null
  "${node_convoy[@]}" "${args[@]}" --data-dir "$work/web-$2" --log "$work/web-$2.jsonl" >"$work/web-$2.txt" 2>/dev/null
  for kind in txt jsonl; do
    if ! cmp -s "$work/native-$2.$kind" "$work/web-$2.$kind"; then
      diff "$work/native-$2.$kind" "$work/web-$2.$kind" | head -20
      echo "web: FAILED: autopilot --levels $1 --seed $2: the node build's .$kind differs from the desktop build's"
      exit 1
    fi
  done
  # Each build reads what the other stored.
  "$native" --show-data --data-dir "$work/native-$2" >"$work/native-$2.data"
  "$native" --show-data --data-dir "$work/web-$2" | sed "s|$work/web-$2|$work/native-$2|g" >"$work/web-$2.data"
  if ! cmp -s "$work/native-$2.data" "$work/web-$2.data"; then
    diff "$work/native-$2.data" "$work/web-$2.data" | head -20
    echo "web: FAILED: the data the node build stored reads differently from the desktop build's"
    exit 1
  fi
  echo "web: ok - node and desktop agree byte for byte: --levels $1 --seed $2 ($(wc -l <"$work/web-$2.txt") level lines, $(wc -l <"$work/web-$2.jsonl") log lines)"
done

(cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node web/tests/page.test.mjs --site build/web/site --native "$native" --shots build/web/test-shots
echo "web: stage took $((SECONDS - started)) s"
