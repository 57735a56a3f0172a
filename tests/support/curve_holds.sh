#!/usr/bin/env bash
# The shipped levels keep the difficulty curve's goals, rated with fewer seeds than the curve is
# designed at (bench/curve.sh rates 100): a goal fails here only where the rates' 95 % ranges rule
# its band out, so a change that breaks a level shows and the noise of few plays does not.
# Usage: curve_holds.sh CONVOY SEEDS
set -euo pipefail
convoy=$1
seeds=$2
out=$("$convoy" --rate-levels --profile novice,casual,expert,straight,oracle --seeds "$seeds" 2>/dev/null)
grep -E '^CURVE ' <<<"$out"
if grep -qE '^CURVE .*: FAILS' <<<"$out"; then
  echo "the shipped levels miss a goal of the difficulty curve at $seeds seeds" >&2
  exit 1
fi
grep -qE '^CURVE all [0-9]+ goals hold$' <<<"$out"
