#!/usr/bin/env bash
# What the character and car animation costs in the real game: the headless autopilot plays its
# first levels under callgrind, and the instructions of the animation pass (every animator's
# update: advancing states, sampling clips, posing bones) are set against those of the whole run.
# The run draws nothing, as a benchmark or a level rating does, so the bones only a drawing reads
# are left unposed; the reference is the same run's total. Instruction counts do not move with the
# machine's load: one run is enough.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/native_convoy
command -v valgrind >/dev/null || { echo "animation_game.sh: valgrind is not installed"; exit 1; }

levels=${ANIMATION_GAME_LEVELS:-20}
valgrind --tool=callgrind --callgrind-out-file="$work/out" "$convoy" --headless --autopilot \
  --levels "$levels" --seed 1 --data-dir "$work/data" >"$work/run.txt" 2>"$work/valgrind.txt" ||
  { echo "animation_game.sh: the run failed"; tail -5 "$work/valgrind.txt"; exit 1; }
callgrind_annotate --inclusive=yes --threshold=100 "$work/out" >"$work/annotated.txt"
python3 - "$work/annotated.txt" "$levels" <<'PY'
import re, sys
total = animation = None
for line in open(sys.argv[1]):
    m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(?:PROGRAM TOTALS|(?:\?\?\?|\S+):(.*))", line)
    if not m:
        continue
    count = int(m.group(1).replace(",", ""))
    if "PROGRAM TOTALS" in line and total is None:
        total = count
    elif m.group(2) and m.group(2).startswith("AnimationSystem::LateFrame(") and animation is None:
        animation = count
if not total:
    sys.exit("animation_game.sh: the profile has no total")
animation = animation or 0
print(f"animation in {sys.argv[2]} autopilot levels: {animation / 1e6:.1f} M of {total / 1e6:.1f} M instructions")
print(f"RATIO animation_share {animation / total:.4f} goal <= 0.08")
PY
