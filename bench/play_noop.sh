#!/usr/bin/env bash
# What `./play` costs on a built tree before the game starts: the check that nothing needs
# installing, the build that finds nothing to do, and the program's own start (`--version`
# prints and exits). The first run builds what is missing and is not timed; the figure is the
# median of five timed runs, with their spread and the program alone beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
./play --version >/dev/null 2>&1 || { echo "play_noop.sh: ./play --version failed"; exit 1; }
python3 - <<'PY'
import statistics, subprocess, time

def timed(command):
    runs = []
    for _ in range(5):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        runs.append(time.perf_counter() - start)
    return statistics.median(runs), min(runs), max(runs)

play = timed(["./play", "--version"])
alone = timed(["build/release/src/convoy", "--version"])
print(f"./play --version on a built tree: median {play[0]:.3f} s ({play[1]:.3f} to {play[2]:.3f} s over five runs); "
      f"the program alone {alone[0]:.3f} s")
print(f"RATIO play_noop_s {play[0]:.3f} goal <= 0.3")
PY
