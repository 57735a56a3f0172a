#!/usr/bin/env bash
# Builds the browser version: installs what is missing, builds the C libraries once into the cache
# (scripts/web/deps.sh), then our code with emscripten into build/web. The site a static host
# serves ends up in build/web/site; the same program for node, for headless runs, in
# build/web/src/convoy-node.js.
#   CONVOY_JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${CONVOY_JOBS:-$(nproc)}
./scripts/web/install.sh
prefix=$(./scripts/web/deps.sh)
# The linker runs emscripten's JavaScript tools, which need Debian's shared node modules.
export NODE_PATH=/usr/share/nodejs
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mkdir -p build
if ! emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONVOY_TESTS=OFF \
  -DCONVOY_WEB_DEPS="$prefix" "${launcher[@]}" >build/web-configure.log 2>&1; then
  cat build/web-configure.log >&2
  echo "web: configuring the browser build failed (log above)" >&2
  exit 1
fi
cmake --build build/web -j "$jobs"
