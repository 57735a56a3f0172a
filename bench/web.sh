#!/usr/bin/env bash
# The browser build against the desktop build: the headless autopilot under node against the
# native program for the same forty levels, frames per second of a level in headless chromium, and the
# compressed size of what a browser downloads.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web/build.sh >/dev/null
native=build/bench/src/convoy
[ -x "$native" ] || native=build/release/src/convoy
[ -x "$native" ] || { echo "web.sh: no native convoy built (bench/run builds one)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of three each, the two builds taking turns, so a busy moment hurts neither more. Forty
# levels, so that node's start (compiling the wasm, about half a second) weighs as little as in a
# real session.
args=(--headless --autopilot --levels 40 --seed 1)
times=()
for round in 1 2 3; do
  for build in native web; do
    rm -rf "$work/data"
    start=$EPOCHREALTIME
    if [ "$build" = native ]; then
      "$native" "${args[@]}" --data-dir "$work/data" >/dev/null 2>&1
    else
      node --no-experimental-fetch build/web/src/convoy-node.js "${args[@]}" --data-dir "$work/data" >/dev/null 2>&1
    fi
    times+=("$build $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')")
  done
done
read -r best_native best_web < <(printf '%s\n' "${times[@]}" | awk '
  { if (!($1 in best) || $2 < best[$1]) best[$1] = $2 }
  END { print best["native"], best["web"] }')
printf "web autopilot: 40 levels in %.2f s under node, %.2f s native\n" "$best_web" "$best_native"

(cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node bench/web_frames.mjs build/web/site

bytes=0
for f in convoy.wasm convoy.data convoy.js; do
  size=$(gzip -9 -c "build/web/site/$f" | wc -c)
  printf "web transfer: %-12s %8d bytes, %8d gzipped\n" "$f" "$(stat -c %s "build/web/site/$f")" "$size"
  bytes=$((bytes + size))
done
awk -v n="$best_native" -v w="$best_web" -v b="$bytes" 'BEGIN {
  printf "RATIO web_autopilot_speed %.2f goal >= 0.5\n", n / w
  printf "RATIO web_transfer_mb %.2f goal <= 4\n", b / 1000000
}'
