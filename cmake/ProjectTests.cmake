# FIT_CHECK: the path of the outside FIT checker (fitcheck.mjs). Tests that read their FIT files
# back through it skip those steps, saying why, while it is empty; scripts/build.sh always sets it.
set(FIT_CHECK "" CACHE FILEPATH "Path of the outside FIT checker, fitcheck.mjs (empty: the steps that need it are skipped)")
set(FIT_CHECK_NOT_SET "FIT_CHECK is not set: the test steps that read FIT files through the outside checker are skipped")
if(FIT_CHECK STREQUAL "")
  message(STATUS ${FIT_CHECK_NOT_SET})
  # The skipped steps sit inside test binaries that pass; this entry shows in ctest's summary as
  # skipped, and its output says why.
  if(BUILD_TESTING)
    add_test(NAME fit_checker COMMAND ${CMAKE_COMMAND} -E echo ${FIT_CHECK_NOT_SET})
    set_tests_properties(fit_checker PROPERTIES SKIP_REGULAR_EXPRESSION "FIT_CHECK is not set")
  endif()
elseif(NOT EXISTS "${FIT_CHECK}")
  message(WARNING "FIT_CHECK names no file: ${FIT_CHECK}; the tests that need the checker fail until "
                  "it is there (scripts/install-fitcheck.sh installs it into build/fitcheck)")
endif()

# add_project_test(NAME SOURCES... LIBS ...): one GoogleTest binary registered with ctest.
# Tests run from the build tree in one time zone, and find the FIT checker through FIT_CHECK.
function(add_project_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;FIT_CHECK=${FIT_CHECK}")
endfunction()
