#!/usr/bin/env bash
# The project's test command: installs what is missing, then builds and runs the whole suite three
# times, plainly (optimised, GCC), under AddressSanitizer with UndefinedBehaviorSanitizer (Clang),
# and under ThreadSanitizer (Clang), and runs the module end to end in the test browser. Any
# failing test or sanitizer report fails the run.
#
# The builds keep the processors busy while the tests and the browser pages mostly wait on their
# units' time, so the two go side by side: the builds one after another, at a lower priority, and
# each build's tests (and, after the plain build, the browser pages) as soon as that build is
# there. Each step's output is printed whole when it ends, with its time.
#
# SIGINT or SIGTERM ends every step still running, with all it started, and the command exits 130
# or 143 (scripts/jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

bash scripts/setup.sh  # in the foreground: it may ask for sudo's password
run_job bash scripts/install-fitcheck.sh
# The house's layers (scripts/layers.txt), before anything is built.
run_job python3 scripts/check-layers.py

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# Tests that wait take little processor time: ctest runs three times as many as there are processors.
cores=$(nproc 2>/dev/null || echo 2)
test_jobs=$((3 * cores))

logs=$(mktemp -d)
trap 'end_jobs; rm -rf "$logs"' EXIT

# step NAME COMMAND...: runs COMMAND with its output kept aside, then prints that output and the
# step's time in one piece, so that steps running side by side do not mix their lines. Returns
# COMMAND's status.
step() {
  local name=$1 start=$SECONDS status=0
  local log="$logs/${name// /_}.log"
  shift
  echo "=== $name: started"
  "$@" >"$log" 2>&1 || status=$?
  {
    flock 9
    echo "=== $name"
    cat "$log"
    if [ $status -eq 0 ]; then
      echo "=== $name: $((SECONDS - start)) s"
    else
      echo "=== $name: FAILED (status $status) after $((SECONDS - start)) s"
    fi
  } 9>"$logs/print.lock"
  return $status
}

run_tests() {
  cd "build/$1" && ctest --output-on-failure -j "$test_jobs"
}

# in_background NAME COMMAND...: the step NAME, started beside what follows.
background=()
names=()
in_background() {
  start_job step "$@"
  background+=("$last_job")
  names+=("$1")
}

failed=()
# The builds, one after another. The plain one has the processors to itself; the sanitizer builds
# yield them to the tests and pages running beside them.
if ! run_job step "plain build" bash scripts/build.sh plain; then
  exit 1
fi
in_background "plain tests" run_tests plain
# The module runs in the browser only from the plain build: the browser loads plugins in a way that
# sanitizer runtimes cannot follow.
in_background "end to end" bash scripts/e2e-suite.sh
for flavour in asan tsan; do
  if run_job step "$flavour build" nice -n 10 bash scripts/build.sh "$flavour"; then
    in_background "$flavour tests" run_tests "$flavour"
  else
    failed+=("$flavour build")
  fi
done

for i in "${!background[@]}"; do
  wait "${background[$i]}" || failed+=("${names[$i]}")
  forget_job "${background[$i]}"
done

if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "=== failed: $name"
  done
  echo "=== the test command took $SECONDS s"
  exit 1
fi
echo "=== every build, its tests and the browser pages passed"
echo "=== the test command took $SECONDS s"
