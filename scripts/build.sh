#!/usr/bin/env bash
# build.sh FLAVOUR: configures and builds the tree into build/FLAVOUR.
# FLAVOUR is plain, asan (AddressSanitizer + UndefinedBehaviorSanitizer) or tsan (ThreadSanitizer).
# The tests always get the outside FIT checker of this checkout (build/fitcheck, installed by
# scripts/install-fitcheck.sh): where it is missing, the tests that need it fail.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-plain}
case "$flavour" in
  plain) sanitize="" ;;
  asan) sanitize="address" ;;
  tsan) sanitize="thread" ;;
  *) echo "build.sh: unknown flavour $flavour" >&2; exit 2 ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)
# -O1 with line tables only: quick to build, still fast to run, and enough for sanitizer reports.
cmake -S . -B "build/$flavour" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g1" -DSANITIZE="$sanitize" \
  -DFIT_CHECK="$(pwd)/build/fitcheck/fitcheck.mjs" >/dev/null
cmake --build "build/$flavour" -j "$jobs"
