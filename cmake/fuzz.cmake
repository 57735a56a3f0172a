# The fuzz build: every library with libFuzzer's coverage and the address and undefined-behaviour
# sanitizers, so the targets in fuzz/ see inside the readers they drive. Clang only.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CONVOY_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ (fuzz/run does)")
endif()
set(CONVOY_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)

# Clang keeps -fsanitize=function's signature in front of each function as prologue data, and
# its coroutine lowering copies the ramp function's prologue into the resume, destroy and cleanup
# clones, offset and all: the offset stays relative to the ramp. Coverage puts every function in
# its own section group, so in a clone that offset becomes a difference between two sections,
# which the assembler cannot write ("Cannot represent a difference across sections", LLVM issue
# 49689). Later clangs keep the signature in metadata instead. Where a coroutine does not compile
# with the full set, the function-type check alone is left out; everything else still runs.
include(CheckCXXSourceCompiles)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
list(JOIN CONVOY_FUZZ_FLAGS " " CMAKE_REQUIRED_FLAGS)
set(CMAKE_REQUIRED_FLAGS "${CMAKE_REQUIRED_FLAGS} -std=c++20")
check_cxx_source_compiles([=[
#include <coroutine>
struct Task {
  struct promise_type {
    Task get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
};
Task Wait(int n) { for (int i = 0; i < n; ++i) co_await std::suspend_always{}; }
]=] CONVOY_COROUTINES_TAKE_FUNCTION_CHECK)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
if(NOT CONVOY_COROUTINES_TAKE_FUNCTION_CHECK)
  list(APPEND CONVOY_FUZZ_FLAGS -fno-sanitize=function)
endif()

add_compile_options(${CONVOY_FUZZ_FLAGS})
add_link_options(-fsanitize=address,undefined)
