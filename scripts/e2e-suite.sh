#!/usr/bin/env bash
# The end-to-end suite: the module in the test browser, first on its own (bridge.html), then against
# simulated head units of both models (surface.html), and every FIT file that the downloads wrote
# through the outside checker. Needs the plain build and the checker (scripts/test.sh makes both).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data

echo "=== end to end: the bridge on its own"
env -u KESTOVAN_SIMULATED_UNITS bash scripts/e2e.sh tests/browser/bridge.html

echo "=== end to end: the page surface against simulated head units"
KESTOVAN_SIMULATED_UNITS="gps:SIMGPS001,pace=fast;orvek1:SIMORV001,pace=fast;gps:SIMSILENT1,silent=1-" \
  E2E_TIMEOUT_MS=${E2E_TIMEOUT_MS:-240000} bash scripts/e2e.sh tests/browser/surface.html

echo "=== end to end: the FIT files the downloads wrote"
shopt -s nullglob
files=("$data"/Selvantrix/*.fit)
if [ ${#files[@]} -ne 2 ]; then
  echo "expected 2 FIT files in $data/Selvantrix, found ${#files[@]}" >&2
  exit 1
fi
for file in "${files[@]}"; do
  node build/fitcheck/fitcheck.mjs --quiet "$file" >/dev/null || {
    echo "fitcheck rejects $file" >&2
    node build/fitcheck/fitcheck.mjs --quiet "$file" >&2 || true
    exit 1
  }
  echo "fitcheck passes $(basename "$file")"
done
echo "end to end: 3 passed, 0 failed"
