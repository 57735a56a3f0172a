#!/usr/bin/env bash
# The difficulty curve at 100 seeds, as the level lab checks it (its CURVE lines), and how long the
# rating takes on two cores: every shipped level with the five profiles (the four that rate and
# the oracle that tells knocks no line avoids) at 100 seeds, under taskset -c 0,1. The goal is
# for 100 levels; with fewer shipped the time is scaled up by level count.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/native_convoy

levels=$(ls assets/levels/*.json | wc -l)
start=$(date +%s.%N)
taskset -c 0,1 "$convoy" --rate-levels --profile novice,casual,expert,straight,oracle --seeds 100 \
  >"$work/rating.txt" 2>/dev/null || true
end=$(date +%s.%N)
grep -E '^CURVE ' "$work/rating.txt"
seconds=$(python3 -c "print(f'{($end - $start) * 100 / $levels:.0f}')")
echo "rating $levels levels x 5 profiles x 100 seeds on two cores: $(python3 -c "print(f'{$end - $start:.0f}')") s ($seconds s for 100 levels)"
echo "RATIO rating_100_levels_5_profiles_100_seeds_s $seconds goal <= 300"
failing=$(grep -cE '^CURVE .*: FAILS' "$work/rating.txt" || true)
echo "RATIO curve_goals_failing_at_100_seeds $failing goal <= 0"
