# The browser build: the same libraries as the desktop build, compiled by emscripten from Debian's
# source packages into one prefix (scripts/web/deps.sh), WebGL 2 for OpenGL ES 3, no threads.
set(CONVOY_WEB_DEPS "" CACHE PATH "Prefix holding the C libraries built for the browser (scripts/web/deps.sh)")
if(NOT EXISTS "${CONVOY_WEB_DEPS}/.complete")
  message(FATAL_ERROR "CONVOY_WEB_DEPS='${CONVOY_WEB_DEPS}' holds no finished library build; run scripts/web/deps.sh")
endif()

# Built for size: a phone downloads every byte of the program before it shows the game. The
# linker passes -Oz on to binaryen's wasm-opt, which shrinks the program once more.
set(CONVOY_WEB_OPTIMISE "-Oz" CACHE STRING "The optimisation flag of the browser build")
set(CMAKE_C_FLAGS_RELEASE "${CONVOY_WEB_OPTIMISE} -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "${CONVOY_WEB_OPTIMISE} -DNDEBUG")
# emcc turns inlining off for -Oz, and keeps it off under a later -O2, so every vector index, clamp
# and vector sum would stay a call. This gives it back: the compiler's own -Oz then inlines only
# what makes the program no bigger. The autopilot plays its levels 2.4 times as fast, and the
# program is smaller than it was with the engine and the autopilot at -O2 without inlining.
add_compile_options(-finline-functions)

# Wasm exception handling costs nothing until something throws; emscripten's older scheme wraps
# every call that might throw.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

function(convoy_web_library target)
  cmake_parse_arguments(ARG "" "" "FILES;INCLUDES;OPTIONS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(files "")
  foreach(f IN LISTS ARG_FILES)
    if(NOT EXISTS "${CONVOY_WEB_DEPS}/lib/${f}")
      message(FATAL_ERROR "${CONVOY_WEB_DEPS}/lib/${f} is missing; rebuild with scripts/web/deps.sh")
    endif()
    list(APPEND files "${CONVOY_WEB_DEPS}/lib/${f}")
  endforeach()
  set(includes "${CONVOY_WEB_DEPS}/include")
  foreach(i IN LISTS ARG_INCLUDES)
    list(APPEND includes "${CONVOY_WEB_DEPS}/include/${i}")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${files}"
    INTERFACE_LINK_OPTIONS "${ARG_OPTIONS}")
endfunction()

convoy_web_library(glm::glm)
convoy_web_library(nlohmann_json::nlohmann_json)
convoy_web_library(CLI11::CLI11)
convoy_web_library(SQLite::SQLite3 FILES libsqlite3.a)
convoy_web_library(double-conversion::double-conversion FILES libdouble-conversion.a)
convoy_web_library(Threads::Threads)
convoy_web_library(convoy::bullet INCLUDES bullet
  FILES libBulletDynamics.a libBulletCollision.a libLinearMath.a)
# Our own SDL2 library, not emscripten's port, leaves these for the link to pull in. The list goes in
# a file: the build tools would mangle its dollar signs on a command line.
file(WRITE "${CMAKE_BINARY_DIR}/sdl2_library_functions.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
convoy_web_library(convoy::window INCLUDES SDL2 freetype2
  FILES libSDL2.a libfreetype.a
  OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
          "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl2_library_functions.json")
set(BULLET_INCLUDE_DIRS "")
set(BULLET_LIBRARIES convoy::bullet)
set(CONVOY_TWEENY_INCLUDE_DIR "${CONVOY_WEB_DEPS}/include/tweeny")
set(CONVOY_WINDOW_LIBRARIES convoy::window)

# Two programs from the same objects. The page: assets and fonts packed beside it, the data folder in
# IndexedDB, the loop driven by the browser. Under node: the real file system, for the same headless
# runs as the desktop program and for comparing the two.
function(convoy_web_programs app_sources)
  set(page_dir "${CMAKE_SOURCE_DIR}/web/page")
  set(fonts /usr/share/fonts/truetype/dejavu)
  # The fonts cut to the characters the game can draw: the page loads a few tens of kilobytes
  # instead of three quarters of a megabyte. They keep their place, where the game looks for them.
  set(cut_fonts "${CMAKE_CURRENT_BINARY_DIR}/fonts")
  file(GLOB_RECURSE text_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.h"
       "${CONVOY_ASSETS_DIR}/*")
  add_custom_command(
    OUTPUT "${cut_fonts}/DejaVuSans.ttf" "${cut_fonts}/DejaVuSans-Bold.ttf"
    COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/web/tools/cut_fonts.py" --out "${cut_fonts}"
            --text "${CMAKE_SOURCE_DIR}/src" --text "${CONVOY_ASSETS_DIR}"
            "${fonts}/DejaVuSans.ttf" "${fonts}/DejaVuSans-Bold.ttf"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/tools/cut_fonts.py" ${text_sources}
    COMMENT "Cutting the fonts to the characters the game draws")
  add_custom_target(convoy-fonts DEPENDS "${cut_fonts}/DejaVuSans.ttf" "${cut_fonts}/DejaVuSans-Bold.ttf")
  add_executable(convoy ${app_sources})
  target_link_libraries(convoy PRIVATE levellab replay autoplay content backend_headless backend_sdl CLI11::CLI11)
  # What the page's program does differently from the same program under node: it reads the level
  # files between the first menu's frames.
  target_compile_definitions(convoy PRIVATE CONVOY_BROWSER_PAGE)
  target_link_options(convoy PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker
    -lidbfs.js
    "SHELL:--pre-js ${page_dir}/module.js"
    -sEXPORTED_FUNCTIONS=_main,_convoy_page_state,_convoy_set_screen_insets,_convoy_set_page_notices
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
    "SHELL:--preload-file ${CONVOY_ASSETS_DIR}@/assets"
    "SHELL:--preload-file ${cut_fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "SHELL:--preload-file ${cut_fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
  add_dependencies(convoy convoy-fonts)
  set_property(TARGET convoy APPEND PROPERTY LINK_DEPENDS "${page_dir}/module.js"
               "${cut_fonts}/DejaVuSans.ttf" "${cut_fonts}/DejaVuSans-Bold.ttf")

  # The site a static host serves: build/web/site.
  file(GLOB_RECURSE page_files CONFIGURE_DEPENDS "${page_dir}/*")
  set(program_dir "${CMAKE_CURRENT_BINARY_DIR}")
  add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/site/build.json"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/web/tools/make_site.py" --program "${program_dir}" --page "${page_dir}"
            --out "${CMAKE_BINARY_DIR}/site" >/dev/null
    DEPENDS convoy ${page_files} "${CMAKE_SOURCE_DIR}/web/tools/make_site.py"
    COMMENT "Putting the site together")
  add_custom_target(convoy-site ALL DEPENDS "${CMAKE_BINARY_DIR}/site/build.json")

  add_executable(convoy-node ${app_sources})
  target_link_libraries(convoy-node PRIVATE levellab replay autoplay content backend_headless backend_sdl CLI11::CLI11)
  target_link_options(convoy-node PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
endfunction()
