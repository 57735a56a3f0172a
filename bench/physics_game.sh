#!/usr/bin/env bash
# What the physics layer costs in the real game against Bullet's own step: the headless autopilot
# plays its first levels under callgrind, and the instructions of the engine's physics step
# (syncing transforms, Bullet's step, writing poses back, the exact contact test and delivering
# contacts) are set against those of Bullet's stepSimulation inside it. What the game's own
# contact hooks do (a diamond picked up, a part taken on) would run on Bullet alone too, so it is
# left out of our side. Instruction counts do not move with the machine's load: one run is enough.
set -euo pipefail
cd "$(dirname "$0")/.."
convoy=build/bench/src/convoy
[ -x "$convoy" ] || convoy=build/rel/src/convoy
[ -x "$convoy" ] || { echo "physics_game.sh: no native convoy built (bench/run builds one)"; exit 1; }
command -v valgrind >/dev/null || { echo "physics_game.sh: valgrind is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

levels=${PHYSICS_GAME_LEVELS:-20}
valgrind --tool=callgrind --callgrind-out-file="$work/out" "$convoy" --headless --autopilot \
  --levels "$levels" --seed 1 --data-dir "$work/data" >"$work/run.txt" 2>"$work/valgrind.txt" ||
  { echo "physics_game.sh: the run failed"; tail -5 "$work/valgrind.txt"; exit 1; }
callgrind_annotate --inclusive=yes --threshold=100 "$work/out" >"$work/annotated.txt"
callgrind_annotate --threshold=100 "$work/out" >"$work/self.txt"
python3 - "$work/annotated.txt" "$levels" "$work/self.txt" <<'EOF'
import re, sys
# The engine's own bounds refresh runs inside Bullet's step (Bullet calls it), so it counts on
# Bullet's side; its own instructions are told apart below, for the reader.
refresh = 0
for line in open(sys.argv[3]):
    m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(?:\?\?\?|\S+):BoundsKeepingWorld::updateAabbs\(", line)
    if m:
        refresh = int(m.group(1).replace(",", ""))
        break
ours = bullet = None
hooks = 0
hook = re.compile(r"\w+::On(Trigger|Collision)(Contact|Exit)\(")
for line in open(sys.argv[1]):
    m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(?:\?\?\?|\S+):(.*)", line)
    if not m:
        continue
    count, name = int(m.group(1).replace(",", "")), m.group(2)
    if name.startswith("PhysicsWorld::PhysicsStep(") and ours is None:
        ours = count
    elif name.startswith("btDiscreteDynamicsWorld::stepSimulation(") and bullet is None:
        bullet = count
    elif hook.match(name) and not name.startswith("Behaviour::"):
        hooks += count
if not ours or not bullet:
    sys.exit("physics_game.sh: the physics step or Bullet's step is missing from the profile")
ours -= hooks
print(f"physics in {sys.argv[2]} autopilot levels: our step {ours / 1e6:.1f} M instructions, "
      f"Bullet's stepSimulation inside it {bullet / 1e6:.1f} M, the game's contact hooks "
      f"{hooks / 1e6:.1f} M left out; of Bullet's side, the engine's own bounds refresh takes "
      f"{refresh / 1e6:.1f} M itself")
print(f"RATIO physics_game_overhead {ours / bullet:.3f} goal <= 1.15")
EOF
