# Sanitizer builds spend most of their time compiling: the libraries get light optimisation
# (the game still runs at a useful speed under the sanitizers), the test programs none.
if(CONVOY_SANITIZE)
  set(CONVOY_LIBRARY_OPTIMISATION -O1 -g1)
  set(CONVOY_TEST_OPTIMISATION -O0 -g1)
endif()

# One static library per layer; sources are picked up from the layer's folders so that
# adding a file needs no edit here.
function(convoy_layer_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(stub "${CMAKE_BINARY_DIR}/stubs/${name}_stub.cpp")
    # Written only when it changes, so a configure relinks nothing.
    file(CONFIGURE OUTPUT "${stub}" CONTENT "// ${name} has no sources yet.\n")
    set(sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  target_compile_options(${name} PRIVATE ${CONVOY_LIBRARY_OPTIMISATION})
  target_precompile_headers(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/library_pch.h")
endfunction()

# A GoogleTest program from every .cpp of one tests/ folder.
function(convoy_test_suite name dir)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} "${CMAKE_SOURCE_DIR}/tests/support/player_folder_guard.cpp")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    CONVOY_ASSETS_DIR="${CONVOY_ASSETS_DIR}"
    CONVOY_TESTS_DIR="${CMAKE_SOURCE_DIR}/tests"
    CONVOY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # GoogleTest's own way to name parameterised cases, a lambda taking `info`, shadows the parameter
  # of the function its macro wraps it in: shadowing is checked in the game and engine, not here.
  target_compile_options(${name} PRIVATE ${CONVOY_TEST_OPTIMISATION} -Wno-shadow)
  # Every test program compiles with the same flags, so the first one's precompiled header serves all.
  get_property(pch_owner GLOBAL PROPERTY CONVOY_TEST_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/test_pch.h")
    set_property(GLOBAL PROPERTY CONVOY_TEST_PCH_OWNER ${name})
  endif()
  # The tests' environment is set once all are known (tests/CMakeLists.txt): the discovery's own
  # PROPERTIES flattens a list such as ENVIRONMENT into separate properties.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  set_property(GLOBAL APPEND PROPERTY CONVOY_TEST_SUITES ${name})
endfunction()
