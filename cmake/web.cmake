# The browser build: the same libraries as the desktop build, compiled by emscripten from Debian's
# source packages into one prefix (scripts/web/deps.sh), WebGL 2 for OpenGL ES 3, no threads.
set(CONVOY_WEB_DEPS "" CACHE PATH "Prefix holding the C libraries built for the browser (scripts/web/deps.sh)")
if(NOT EXISTS "${CONVOY_WEB_DEPS}/.complete")
  message(FATAL_ERROR "CONVOY_WEB_DEPS='${CONVOY_WEB_DEPS}' holds no finished library build; run scripts/web/deps.sh")
endif()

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
  add_executable(convoy ${app_sources})
  target_link_libraries(convoy PRIVATE levellab replay autoplay content backend_headless backend_sdl CLI11::CLI11)
  target_link_options(convoy PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker
    -lidbfs.js
    "SHELL:--pre-js ${page_dir}/module.js"
    -sEXPORTED_FUNCTIONS=_main,_convoy_page_state
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
    "SHELL:--preload-file ${CONVOY_ASSETS_DIR}@/assets"
    "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
  set_property(TARGET convoy APPEND PROPERTY LINK_DEPENDS "${page_dir}/module.js")

  # The site a static host serves: build/web/site.
  set(program_dir "${CMAKE_CURRENT_BINARY_DIR}")
  add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/site/build.json"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/web/tools/make_site.py" --program "${program_dir}" --page "${page_dir}"
            --out "${CMAKE_BINARY_DIR}/site" >/dev/null
    DEPENDS convoy "${page_dir}/index.html" "${page_dir}/sw.js" "${CMAKE_SOURCE_DIR}/web/tools/make_site.py"
    COMMENT "Putting the site together")
  add_custom_target(convoy-site ALL DEPENDS "${CMAKE_BINARY_DIR}/site/build.json")

  add_executable(convoy-node ${app_sources})
  target_link_libraries(convoy-node PRIVATE levellab replay autoplay content backend_headless backend_sdl CLI11::CLI11)
  target_link_options(convoy-node PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
endfunction()
