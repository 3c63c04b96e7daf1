#!/usr/bin/env bash
# build.sh FLAVOUR: configures and builds the tree into build/FLAVOUR.
# FLAVOUR is plain (GCC, optimised as a release is, with line tables), asan (Clang,
# AddressSanitizer + UndefinedBehaviorSanitizer) or tsan (Clang, ThreadSanitizer). Between them
# both compilers and an optimised build are seen: some warnings appear only with one compiler, or
# only once the optimiser inlines. The sanitizer builds take Clang because it builds the tree with
# sanitizers in about half of GCC's time.
# The tests always get the outside FIT checker of this checkout (build/fitcheck, installed by
# scripts/install-fitcheck.sh): where it is missing, the tests that need it fail.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-plain}
# The sanitizer builds are not optimised (-O0) and carry line tables only: Clang builds them in
# about two thirds of the time that -O1 takes, their tests mostly wait on simulated time and run
# nearly as fast, Clang's warnings do not depend on the optimiser (the plain build shows GCC's that
# do), and line tables are enough for sanitizer reports.
case "$flavour" in
  plain) compiler=(gcc g++) type=Release flags="-g1" sanitize="" ;;
  asan) compiler=(clang clang++) type="" flags="-O0 -g1" sanitize="address" ;;
  tsan) compiler=(clang clang++) type="" flags="-O0 -g1" sanitize="thread" ;;
  *) echo "build.sh: unknown flavour $flavour" >&2; exit 2 ;;
esac

# A build folder keeps the compiler it was first configured with: one made with the other compiler
# is started afresh.
cache="build/$flavour/CMakeCache.txt"
if [ -f "$cache" ] && [ "$(basename "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")")" != "${compiler[1]}" ]; then
  rm -rf "build/$flavour"
fi

# CMake's file API writes what the build is made of (targets, their sources and links) into the build
# folder when this query is there as configure starts; the layer check of the build reads it.
mkdir -p "build/$flavour/.cmake/api/v1/query"
touch "build/$flavour/.cmake/api/v1/query/codemodel-v2"

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "build/$flavour" -DCMAKE_C_COMPILER="${compiler[0]}" -DCMAKE_CXX_COMPILER="${compiler[1]}" \
  -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS="$flags" -DSANITIZE="$sanitize" \
  -DFIT_CHECK="$(pwd)/build/fitcheck/fitcheck.mjs" >/dev/null
cmake --build "build/$flavour" -j "$jobs"
