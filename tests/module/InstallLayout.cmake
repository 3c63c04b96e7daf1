# cmake -D BUILD_DIR=... -D EXPECTED=a;b -P InstallLayout.cmake: installs the build into a fresh
# prefix inside it and fails unless the prefix then holds exactly the files EXPECTED names
# (relative to the prefix).
set(prefix ${BUILD_DIR}/install-layout-prefix)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "cmake --install put\n  ${installed}\ninto the prefix; expected exactly\n  ${expected}")
endif()
file(REMOVE_RECURSE ${prefix})
message(STATUS "cmake --install put exactly ${installed}")
