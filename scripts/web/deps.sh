#!/usr/bin/env bash
# Builds the C libraries of the browser build from Debian's source packages with emscripten, once,
# into a cache outside the clone, and prints the install prefix on stdout. The cache entry is named
# after the source package versions, the header package versions, the emscripten version and this
# recipe, so any change builds a fresh entry and a stale one is never used. An entry appears by
# one rename when complete: an interrupted build leaves nothing that looks finished.
#   CONVOY_JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${CONVOY_JOBS:-$(nproc)}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/convoy/web-deps
# The linker runs emscripten's JavaScript tools, which need Debian's shared node modules.
export NODE_PATH=/usr/share/nodejs

sources=(bullet sqlite3 freetype libsdl2 double-conversion)
headers=(libglm-dev nlohmann-json3-dev libcli11-dev libtweeny-dev libstb-dev)

say() { echo "web-deps: $*" >&2; }

source_version() {
  local dsc
  dsc=$(apt-get source --print-uris -qq "$1" 2>/dev/null | awk '/\.dsc\x27/ {print $2; exit}')
  [ -n "$dsc" ] || { say "no source package '$1' (is a deb-src entry configured? scripts/web/install.sh adds one)"; exit 2; }
  dsc=${dsc%.dsc}
  echo "${dsc#*_}"
}

key_text=""
for p in "${sources[@]}"; do key_text+="$p=$(source_version "$p") "; done
for p in "${headers[@]}"; do key_text+="$p=$(dpkg-query -W -f='${Version}' "$p") "; done
key_text+="emscripten=$(dpkg-query -W -f='${Version}' emscripten) recipe=$(sha256sum "$0" | cut -c1-12)"
key=$(echo "$key_text" | sha256sum | cut -c1-16)
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
exec 8>"$cache_root/.lock"
flock 8
if [ -f "$prefix/.complete" ]; then   # built by another run while this one waited
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache_root/.work-XXXXXX")
sdl_job=""
trap '[ -z "$sdl_job" ] || kill "$sdl_job" 2>/dev/null; rm -rf "$work"' EXIT
stage="$work/prefix"
mkdir -p "$stage/include" "$stage/lib"
say "building the C libraries into $prefix ($jobs jobs; once per set of package versions)"
say "$key_text"

run_logged() {   # name, command...: the log is shown only when the step fails
  local name=$1; shift
  local started=$SECONDS
  if ! "$@" >"$work/$name.log" 2>&1; then
    tail -30 "$work/$name.log" >&2
    say "$name failed (log above)"
    exit 1
  fi
  say "$name: $((SECONDS - started)) s"
}

( cd "$work" && apt-get source -qq "${sources[@]}" >"$work/fetch.log" 2>&1 ) || { cat "$work/fetch.log" >&2; say "apt-get source failed"; exit 1; }
src_dir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -1; }

# Built for size: every byte of the program is downloaded before a phone shows the game. The physics
# runs every frame, so it keeps -Os (small, but no loop is made slower to save a byte). emcc turns
# inlining off for both; the compiler's own size levels inline only what makes the code no bigger,
# and without it every small accessor stays a call.
size_flags="-Oz -finline-functions -DNDEBUG"
physics_flags="-Os -finline-functions -DNDEBUG"

cmake_library() {   # name, source dir, cmake options...
  local name=$1 src=$2; shift 2
  emcmake cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$size_flags" -DCMAKE_CXX_FLAGS_RELEASE="$size_flags" \
    -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@" &&
    cmake --build "$work/build-$name" -j "$jobs" &&
    cmake --install "$work/build-$name"
}

build_sqlite() {
  # Debian ships SQLite's source tree, not the single-file amalgamation: the host makes it.
  local src; src=$(src_dir sqlite3)
  mkdir -p "$work/build-sqlite3"
  (cd "$work/build-sqlite3" && "$src/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c sqlite3.h) &&
    emcc $size_flags -c "$work/build-sqlite3/sqlite3.c" -o "$work/build-sqlite3/sqlite3.o" \
      -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DQS=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
      -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_JSON -DSQLITE_OMIT_DECLTYPE \
      -DSQLITE_LIKE_DOESNT_MATCH_BLOBS &&
    emar rcs "$stage/lib/libsqlite3.a" "$work/build-sqlite3/sqlite3.o" &&
    cp "$work/build-sqlite3/sqlite3.h" "$stage/include/"
}

# The header-only libraries are copied in, so the prefix alone is what the browser build sees
# (the host's /usr/include must stay out of a cross build).
copy_headers() {
  cp -rL /usr/include/glm /usr/include/nlohmann /usr/include/CLI /usr/include/tweeny "$stage/include/" &&
    mkdir -p "$stage/include/stb" && cp /usr/include/stb/stb_image_write.h "$stage/include/stb/"
}

# FreeType with only what the game's fonts need: the TrueType driver, its tables and the smooth
# rasteriser. The other font formats' drivers are then never referenced and stay out of the program.
trim_freetype() {
  cat >"$(src_dir freetype)/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
  # Nor what only other kinds of font use: compressed and web font containers, glyph names, Mac
  # resource forks, colour and SVG glyphs, embedded bitmaps, font variations and the rarer
  # character maps; nor the hinting programs' interpreter, since the page's fonts are cut without
  # them (web/tools/cut_fonts.py).
  local option
  for option in FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_POSTSCRIPT_NAMES \
      FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_MAC_FONTS FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK \
      FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG TT_CONFIG_OPTION_EMBEDDED_BITMAPS \
      TT_CONFIG_OPTION_COLOR_LAYERS TT_CONFIG_OPTION_POSTSCRIPT_NAMES TT_CONFIG_OPTION_SFNT_NAMES \
      TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF TT_CONFIG_CMAP_FORMAT_0 TT_CONFIG_CMAP_FORMAT_2 \
      TT_CONFIG_CMAP_FORMAT_6 TT_CONFIG_CMAP_FORMAT_8 TT_CONFIG_CMAP_FORMAT_10 TT_CONFIG_CMAP_FORMAT_13 \
      TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_SUBPIXEL_HINTING; do
    sed -i "s|^#define $option\\b.*|/* left out: & */|" "$(src_dir freetype)/include/freetype/config/ftoption.h"
  done
}

# SDL2's configure step runs hundreds of one-at-a-time compiler checks: it goes alongside the rest.
# The game draws with OpenGL ES itself and never asks for SDL's 2D renderer; in a browser it reads no
# game pads, rumbles through the page (navigator.vibrate) and has no sensors or battery to ask.
# Nor does it convert or blit SDL surfaces: without SDL's software blitters and pixel converters
# (SDL_LEAN_AND_MEAN) a few hundred kilobytes of program stay out.
run_logged sdl2 cmake_library sdl2 "$(src_dir libsdl2)" -DCMAKE_C_FLAGS="-DSDL_LEAN_AND_MEAN=1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_RENDER=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF &
sdl_job=$!
run_logged bullet cmake_library bullet "$(src_dir bullet)" \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DINSTALL_LIBS=ON \
  -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF \
  -DCMAKE_C_FLAGS_RELEASE="$physics_flags" -DCMAKE_CXX_FLAGS_RELEASE="$physics_flags"
run_logged sqlite3 build_sqlite
trim_freetype
run_logged freetype cmake_library freetype "$(src_dir freetype)" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
run_logged double-conversion cmake_library double-conversion "$(src_dir double-conversion)" -DBUILD_TESTING=OFF
run_logged headers copy_headers
wait "$sdl_job" || exit 1
sdl_job=""

echo "$key_text" >"$stage/.versions"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
say "done in $SECONDS s"
echo "$prefix"
