# The libraries' sources spend most of their compile time parsing the same standard and Boost
# headers (boost::function and boost::shared_ptr alone reach most of the tree). Those are compiled
# once, into the precompiled header of an empty library, and every static and object library of the
# project reuses it. Only headers outside the project go in, so a layer never sees another layer's
# declarations that it does not include itself; and none that reads the Boost link definitions,
# which not every library has (the owner has no definitions at all: GCC ignores a precompiled header
# built with a definition the including file lacks). The module and the test browser keep their own
# flags and are compiled without it.
# Only Clang builds use it: Clang reads what a source needs of a precompiled header, but GCC loads
# the whole of it (some 80 MB) for every source, which costs the small library sources more than
# the parsing it saves (a GCC build of the tree takes about a tenth longer with it, a Clang one a
# twentieth less).
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/PrecompiledLibraryHeader.cpp
     CONTENT "// The precompiled header of the libraries is built with this empty source.\n")
add_library(library_precompiled_header STATIC EXCLUDE_FROM_ALL
            ${PROJECT_BINARY_DIR}/generated/PrecompiledLibraryHeader.cpp)
target_precompile_headers(library_precompiled_header PRIVATE
  <algorithm> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <deque> <functional> <map>
  <memory> <mutex> <optional> <stdexcept> <string> <thread> <vector>
  <boost/enable_shared_from_this.hpp> <boost/function.hpp> <boost/make_shared.hpp>
  <boost/shared_ptr.hpp> <boost/weak_ptr.hpp>)

# reuse_library_precompiled_header(DIR): every static and object library defined in DIR and below,
# when Clang builds them.
function(reuse_library_precompiled_header dir)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|OBJECT)_LIBRARY$" AND NOT target STREQUAL "library_precompiled_header")
      target_precompile_headers(${target} REUSE_FROM library_precompiled_header)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    reuse_library_precompiled_header(${subdir})
  endforeach()
endfunction()
