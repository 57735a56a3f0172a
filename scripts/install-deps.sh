#!/usr/bin/env bash
# Installs the Debian 12 packages Convoy builds and runs with, only those that are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libfreetype-dev libopenal-dev
  libbullet-dev libglm-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libdouble-conversion-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libtweeny-dev libstb-dev
  libgles-dev libegl-dev mesa-utils xvfb xauth fonts-dejavu-core fonts-dejavu-extra
  mono-mcs
)
# Sets on request: "fuzz" adds clang and its libFuzzer runtime (fuzz/run).
for set in "$@"; do
  case "$set" in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "install-deps: no package set named '$set'" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
