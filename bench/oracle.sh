#!/usr/bin/env bash
# The autopilot's bot against the shipped levels: its lowest win rate over 20 seeds of every
# level, and the longest run of one level lost again and again in the headless demo of 100
# levels at seeds 1, 7 and 21 (a demo that sticks on a level shows nothing else).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/native_convoy

"$convoy" --rate-levels --profile oracle --seeds 20 --json >"$work/rating.json" 2>/dev/null
lowest=$(python3 - "$work/rating.json" <<'EOF'
import json, sys
rows = json.load(open(sys.argv[1]))["rows"]
worst = min(rows, key=lambda r: r["winRate"])
print(f"{100 * worst['winRate']:.0f} {worst['level']}")
EOF
)
echo "oracle over 20 seeds: lowest win rate ${lowest% *} % (${lowest#* })"
echo "RATIO oracle_lowest_win_percent ${lowest% *} goal >= 98"

longest=0
for seed in 1 7 21; do
  "$convoy" --headless --autopilot --levels 100 --seed "$seed" --data-dir "$work/demo$seed" >"$work/demo$seed.txt" 2>/dev/null
  run=$(awk '$2 == "lost" { n = ($1 == last) ? n + 1 : 1; last = $1; if (n > m) m = n; next } { n = 0; last = "" } END { print m + 0 }' "$work/demo$seed.txt")
  echo "autopilot --levels 100 --seed $seed: $(grep -c ' won ' "$work/demo$seed.txt" || true) won, longest run of one level lost $run"
  [ "$run" -gt "$longest" ] && longest=$run
done
echo "RATIO oracle_demo_losses_in_a_row $longest goal <= 1"
