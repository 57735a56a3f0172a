#!/usr/bin/env bash
# Installs the Debian 12 packages Convoy builds and plays with, only those that are missing.
#   scripts/install-deps.sh [SET...]   sets: test (the suite), bench (the benchmarks), fuzz (fuzz/run)
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libfreetype-dev libopenal-dev
  libbullet-dev libglm-dev nlohmann-json3-dev libsqlite3-dev libdouble-conversion-dev
  libcli11-dev libtweeny-dev libstb-dev
  libgles-dev libegl-dev fonts-dejavu-core fonts-dejavu-extra
)
for set in "$@"; do
  case "$set" in
    # The suite: GoogleTest, a display server for window tests, sqlite3 for hostile databases,
    # appstream to validate the installed metainfo file, mono to remake the data-file fixtures.
    test) packages+=(libgtest-dev libgmock-dev xvfb xauth mesa-utils sqlite3 appstream mono-mcs) ;;
    bench) packages+=(libbenchmark-dev) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "install-deps: no package set named '$set'" >&2; exit 2 ;;
  esac
done
# One query for every package: a package not installed prints no "installed" line.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null | awk '$2 == "installed" {print $1}') || true
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
$sudo_cmd apt-get update -qq >&2
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
