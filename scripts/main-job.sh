#!/usr/bin/env bash
# The main job: installs what is missing, builds the module and the test browser, then downloads a
# ride into a FIT file through the plugin in the browser engine (demo/download.html) and checks the
# file with the outside FIT checker. The checker ships beside the repository (../shared); on a
# machine without it the ride is still downloaded, and the job says that the file went unchecked
# and why.
#
# By default the head unit is a simulated GPS unit. To use a real head unit plugged in by USB,
# run with KESTOVAN_SIMULATED_UNITS= (empty): then only real FTDI devices are listed.
#
# SIGINT or SIGTERM ends the build or the page that runs, and the job exits 130 or 143
# (scripts/jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

bash scripts/setup.sh  # in the foreground: it may ask for sudo's password
unchecked=""
status=0
run_job bash scripts/install-fitcheck.sh || status=$?
if [ $status -eq 3 ]; then
  unchecked="the outside FIT checker is not on this machine (scripts/install-fitcheck.sh found none at ${FITCHECK_SOURCE:-../shared/tools/fitcheck})"
  echo "main job: $unchecked; the ride is downloaded without the check"
elif [ $status -ne 0 ]; then
  exit $status
fi
run_job bash scripts/build.sh plain

export KESTOVAN_SIMULATED_UNITS=${KESTOVAN_SIMULATED_UNITS-gps:SIM00001}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
folder=$data_home/Selvantrix
mkdir -p "$folder"
marker=$(mktemp)
trap 'end_jobs; rm -f "$marker"' EXIT

# The ride goes where the module writes for the user: the user's own data folder.
E2E_DATA_HOME=$data_home E2E_TIMEOUT_MS=${E2E_TIMEOUT_MS:-240000} \
  run_job bash scripts/e2e.sh demo/download.html

file=$(find "$folder" -maxdepth 1 -name '*.fit' -newer "$marker" -print | head -n 1)
if [ -z "$file" ]; then
  echo "main job: no FIT file was written to $folder" >&2
  exit 1
fi
if [ -n "$unchecked" ]; then
  echo "main job: ride downloaded into $file"
  echo "main job: the FIT check was SKIPPED: $unchecked"
  exit 0
fi
node build/fitcheck/fitcheck.mjs --quiet "$file"
echo "main job: ride downloaded into $file, and the FIT checker accepts it"
