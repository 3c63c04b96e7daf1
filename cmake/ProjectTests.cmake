# add_project_test(NAME SOURCES... LIBS ...): one GoogleTest binary registered with ctest.
# Tests run from the build tree; FIT_CHECK points at the outside FIT checker when it is installed.
function(add_project_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=Europe/Berlin")
endfunction()
