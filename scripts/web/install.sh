#!/usr/bin/env bash
# Installs what the browser build and its tests need, only what is missing: Debian's emscripten,
# binaryen's optimiser, fonttools to cut the fonts and brotli for the site's compressed copies,
# chromium for the tests, the tools that unpack and prepare Debian source packages, and a deb-src
# entry for bookworm so that `apt-get source` finds the libraries' sources.
set -euo pipefail
packages=(build-essential cmake ninja-build emscripten binaryen chromium dpkg-dev tcl python3 python3-fonttools brotli fonts-dejavu-core
          libglm-dev nlohmann-json3-dev libcli11-dev libtweeny-dev libstb-dev)
command -v npm >/dev/null 2>&1 || packages+=(npm)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
sources_added=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "adding the bookworm deb-src entry (/etc/apt/sources.list.d/convoy-deb-src.sources)"
  $sudo_cmd tee /etc/apt/sources.list.d/convoy-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  sources_added=1
fi
[ ${#missing[@]} -eq 0 ] && [ "$sources_added" -eq 0 ] && exit 0
$sudo_cmd apt-get update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
