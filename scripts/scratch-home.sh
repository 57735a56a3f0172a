# Sourced by the suite's and the benchmarks' scripts: what they run sees a home, a data folder and
# a temporary folder of their own inside the build folder, so nothing they start (the game, node,
# npm, chromium) writes into the user's own profile or data folder. The cache the README names
# (${XDG_CACHE_HOME:-~/.cache}/convoy) stays where it is: it is fixed before HOME moves.
#   source scripts/scratch-home.sh NAME    -> build/NAME-home
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
export npm_config_cache="$XDG_CACHE_HOME/convoy/npm"
scratch_home="$PWD/build/${1:?scratch-home.sh needs a name}-home"
rm -rf "$scratch_home"
mkdir -p "$scratch_home/tmp"
export HOME="$scratch_home" XDG_DATA_HOME="$scratch_home/.local/share" TMPDIR="$scratch_home/tmp"
