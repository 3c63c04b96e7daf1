#!/usr/bin/env bash
# The project's test command: installs what is missing, then builds and runs the whole suite three
# times, plainly (optimised, GCC), under AddressSanitizer with UndefinedBehaviorSanitizer (Clang), and
# under ThreadSanitizer (Clang), and finally runs the module end to end in the test browser. Any
# failing test or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/install-fitcheck.sh
python3 scripts/check-layers.py  # the house's layers (scripts/layers.txt), before anything is built

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# Each step says how long it took, so a slow step shows where it is.
step() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  "$@"
  echo "=== $name: $((SECONDS - start)) s"
}

for flavour in plain asan tsan; do
  step "$flavour build" bash scripts/build.sh "$flavour"
  step "$flavour tests" bash -c "cd build/$flavour && ctest --output-on-failure -j 2"
done
echo "=== all three builds passed"

# The module runs in the browser only from the plain build: the browser loads plugins in a way that
# sanitizer runtimes cannot follow.
step "end to end" bash scripts/e2e-suite.sh
echo "=== the test command took $SECONDS s"
