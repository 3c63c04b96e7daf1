#!/usr/bin/env bash
# The end-to-end suite: the module in the test browser, first on its own (bridge.html), then against
# simulated head units of both models (surface.html), two plugin elements on one page
# (two-objects.html), a page that starts each request from the handler of the one before
# (chain.html), then the interactive demo driven through its buttons (demo.html, and against head
# units that fail or stall: demo-failures.html, with none plugged in: demo-no-unit.html, and in a
# browser without the module: demo-no-module.html), and every FIT file that the downloads wrote
# through the outside checker; last, the pages without and with the module once more, with this
# build's module installed where the browser engine looks on its own.
# Needs the plain build and the checker (scripts/test.sh makes both). Each page names the simulated
# units it expects in its head, and scripts/e2e.sh starts them; units set in the caller's
# environment would replace them, so they are dropped here. SIGINT or SIGTERM ends the page that
# runs (scripts/jobs.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/jobs.sh
unset KESTOVAN_SIMULATED_UNITS

data=$(mktemp -d)
chain_data=$(mktemp -d)
demo_data=$(mktemp -d)
demo_out=$(mktemp)
installed_home=$(mktemp -d)
trap 'end_jobs; rm -rf "$data" "$chain_data" "$demo_data" "$demo_out" "$installed_home"' EXIT
export E2E_DATA_HOME=$data

# fit_files DIR COUNT: checks that DIR/Selvantrix holds COUNT FIT files and each passes the checker.
fit_files() {
  local files
  shopt -s nullglob
  files=("$1"/Selvantrix/*.fit)
  shopt -u nullglob
  if [ ${#files[@]} -ne "$2" ]; then
    echo "expected $2 FIT files in $1/Selvantrix, found ${#files[@]}" >&2
    return 1
  fi
  for file in "${files[@]}"; do
    node build/fitcheck/fitcheck.mjs --quiet "$file" >/dev/null || {
      echo "fitcheck rejects $file" >&2
      node build/fitcheck/fitcheck.mjs --quiet "$file" >&2 || true
      return 1
    }
    echo "fitcheck passes $(basename "$file")"
  done
}

echo "=== end to end: the bridge on its own"
run_job bash scripts/e2e.sh tests/browser/bridge.html

echo "=== end to end: the page surface against simulated head units"
run_job bash scripts/e2e.sh tests/browser/surface.html

echo "=== end to end: two plugin elements on one page share the driver"
run_job bash scripts/e2e.sh tests/browser/two-objects.html

echo "=== end to end: the FIT files the downloads wrote"
fit_files "$data" 2

echo "=== end to end: each request started from the handler of the one before"
E2E_DATA_HOME=$chain_data run_job bash scripts/e2e.sh tests/browser/chain.html
fit_files "$chain_data" 1

echo "=== end to end: the interactive demo, as a rider clicks through it"
demo_page() {
  E2E_DATA_HOME=$demo_data bash scripts/e2e.sh tests/browser/demo.html \
    | tee "$demo_out" | grep -v '^CONSOLE: SAVED '
}
run_job demo_page
fit_files "$demo_data" 2
# The page prints each file it offered to save as a console line "SAVED name base64" (kept out of
# the output above): the same bytes as the file of that name that the module wrote.
saved=0
while read -r _ _ name base64 _; do
  if ! printf '%s' "$base64" | base64 -d | cmp -s - "$demo_data/Selvantrix/$name"; then
    echo "the demo offers $name with other bytes than the module wrote" >&2
    exit 1
  fi
  echo "the demo offers $name as written"
  saved=$((saved + 1))
done < <(grep '^CONSOLE: SAVED ' "$demo_out")
if [ $saved -ne 2 ]; then
  echo "expected the demo to offer 2 files, it offered $saved" >&2
  exit 1
fi

echo "=== end to end: the interactive demo against head units that fail or stall"
run_job bash scripts/e2e.sh tests/browser/demo-failures.html

echo "=== end to end: the interactive demo with no head unit plugged in"
run_job bash scripts/e2e.sh tests/browser/demo-no-unit.html

echo "=== end to end: the interactive demo in a browser without the module"
run_job bash scripts/e2e.sh tests/browser/demo-no-module.html
# The module as README's install step leaves it, or copied by hand, in the folders of the user's
# home that the engine reads on its own (the test browser reads only the folder it is given): the
# page without the module still finds none, and the page that needs it runs as before.
echo "=== end to end: with this build's module installed in the home's plugin folders"
for folder in .mozilla/plugins .netscape/plugins; do
  mkdir -p "$installed_home/$folder"
  cp "${BUILD_DIR:-build/plain}/plugins/npKestovanOrvekPlugin.so" "$installed_home/$folder/"
done
HOME=$installed_home run_job bash scripts/e2e.sh tests/browser/demo-no-module.html
HOME=$installed_home run_job bash scripts/e2e.sh tests/browser/bridge.html
echo "end to end: 10 passed, 0 failed"
