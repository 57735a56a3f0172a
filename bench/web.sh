#!/usr/bin/env bash
# The browser build against the desktop build: the headless autopilot under node against the
# native program for the same forty levels, frames per second of a level in headless chromium, and a
# new player's first visit on a phone's link (bench/web_load.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web/build.sh >/dev/null
native=build/bench/src/convoy
[ -x "$native" ] || native=build/release/src/convoy
[ -x "$native" ] || { echo "web.sh: no native convoy built (bench/run builds one)"; exit 1; }
# The same work for both: the data folder in memory for each (where the syncs the desktop build
# makes at a win cost what the browser build's, which makes none under node, cost), and both on
# the same one core (node would otherwise compile and collect garbage on others).
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
core=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //; s/[,-].*//')
pin=()
[ -n "$core" ] && pin=(taskset -c "$core")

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
      "${pin[@]}" "$native" "${args[@]}" --data-dir "$work/data" >/dev/null 2>&1
    else
      "${pin[@]}" node --no-experimental-fetch build/web/src/convoy-node.js "${args[@]}" --data-dir "$work/data" >/dev/null 2>&1
    fi
    times+=("$build $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')")
  done
done
read -r best_native best_web < <(printf '%s\n' "${times[@]}" | awk '
  { if (!($1 in best) || $2 < best[$1]) best[$1] = $2 }
  END { print best["native"], best["web"] }')
printf "web autopilot: 40 levels in %.2f s under node, %.2f s native (data folders in %s, one core: %s)\n" \
  "$best_web" "$best_native" "$(df --output=fstype "$work" | tail -1)" "${core:-any}"

(cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node bench/web_frames.mjs build/web/site

node bench/web_load.mjs build/web/site
awk -v n="$best_native" -v w="$best_web" 'BEGIN { printf "RATIO web_autopilot_speed %.2f goal >= 0.5\n", n / w }'
