# FIT_CHECK: the path of the outside FIT checker (fitcheck.mjs). Tests that read their FIT files
# back through it skip those steps, saying why, while it is empty. Left unset, the checker that
# scripts/install-fitcheck.sh puts into build/fitcheck of this checkout is taken when it is there;
# -DFIT_CHECK= (empty) leaves it out. The path, and node's, are built into the test binaries, so a
# binary run on its own checks its files the same way as under ctest.
if(NOT DEFINED CACHE{FIT_CHECK} AND EXISTS "${PROJECT_SOURCE_DIR}/build/fitcheck/fitcheck.mjs")
  set(FIT_CHECK_FOUND "${PROJECT_SOURCE_DIR}/build/fitcheck/fitcheck.mjs")
else()
  set(FIT_CHECK_FOUND "")
endif()
set(FIT_CHECK "${FIT_CHECK_FOUND}" CACHE FILEPATH "Path of the outside FIT checker, fitcheck.mjs (empty: the steps that need it are skipped)")
set(FIT_CHECK_NOT_SET "FIT_CHECK is not set: the test steps that read FIT files through the outside checker are skipped")
if(FIT_CHECK STREQUAL "")
  message(STATUS ${FIT_CHECK_NOT_SET})
  # The skipped steps sit inside test binaries that pass; this entry shows in ctest's summary as
  # skipped, and its output says why.
  if(BUILD_TESTING)
    add_test(NAME fit_checker COMMAND ${CMAKE_COMMAND} -E echo ${FIT_CHECK_NOT_SET})
    set_tests_properties(fit_checker PROPERTIES SKIP_REGULAR_EXPRESSION "FIT_CHECK is not set")
  endif()
else()
  message(STATUS "FIT checker: ${FIT_CHECK}")
  if(NOT EXISTS "${FIT_CHECK}")
    message(WARNING "FIT_CHECK names no file: ${FIT_CHECK}; the tests that need the checker fail until "
                    "it is there (scripts/install-fitcheck.sh installs it into build/fitcheck)")
  endif()
  # By its full path: a test run with an empty environment has no PATH to find it by.
  find_program(NODE_EXECUTABLE node)
  if(NOT NODE_EXECUTABLE)
    message(WARNING "node is not found: the tests that run the FIT checker fail until it is there")
  endif()
endif()

# Every test source includes <gtest/gtest.h>, whose parse outweighs most tests; many also use
# boost::make_shared and <future>. They are compiled once, into the precompiled header of an empty
# test binary, and each test binary reuses that. The owner is an executable so that it is compiled
# position-independent the way executables are, and it carries only the definitions that every
# test binary has as well: GCC ignores a precompiled header built with a definition the including
# file lacks, Clang refuses one built for other code.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/PrecompiledTestHeader.cpp
     CONTENT "// The precompiled header of the test binaries is built with this empty source.\n")
add_executable(test_precompiled_header EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/generated/PrecompiledTestHeader.cpp)
target_link_libraries(test_precompiled_header PRIVATE Boost::headers GTest::gtest GTest::gtest_main Threads::Threads)
target_precompile_headers(test_precompiled_header PRIVATE <gtest/gtest.h> <boost/make_shared.hpp> <future>)

# add_project_test(NAME [BUSY] [SHARDS N] SOURCES... LIBS ...): one GoogleTest binary registered
# with ctest. Each binary stands on its own: what a test depends on (a time zone, a data folder, the
# FIT checker) it sets or knows itself. ctest runs them in a zone far from any a test assumes, so one
# that forgets to set its own fails here and not only on someone else's machine.
# ctest knows how long a test runs only once it has run it; until then these hints order a run:
# - BUSY: a binary with tests that keep a processor busy for seconds under the sanitizers (an
#   exhaustive check, or file after file through the FIT checker). It is started before all
#   others, so that it does not end a run alone.
# - SHARDS N: a binary whose tests mostly wait on their units' simulated time is registered as N
#   shards (NAME_shard_1_of_N ...), each running every Nth of its tests (GoogleTest's own
#   sharding), so that `ctest -j` runs them side by side; they are started next. Run alone, the
#   binary still runs all of them.
function(add_project_test name)
  cmake_parse_arguments(T "BUSY" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_precompile_headers(${name} REUSE_FROM test_precompiled_header)
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=Pacific/Auckland")
    if(T_BUSY)
      set_tests_properties(${name} PROPERTIES COST 200)
    endif()
    return()
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(shard ${name}_shard_${number}_of_${T_SHARDS})
    add_test(NAME ${shard} COMMAND ${name})
    set_tests_properties(${shard} PROPERTIES COST 100 ENVIRONMENT
      "TZ=Pacific/Auckland;GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
