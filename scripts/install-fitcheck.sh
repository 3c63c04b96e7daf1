#!/usr/bin/env bash
# Installs the outside FIT checker into build/fitcheck (once); scripts/build.sh hands its path to
# the tests (the configure setting FIT_CHECK).
# The checker ships beside the repository in ../shared/tools/fitcheck (FITCHECK_SOURCE names
# another folder). Exit status 3 when there is no checker to install there: the test command stops
# on it, the main job goes on without the check and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

source_dir=${FITCHECK_SOURCE:-../shared/tools/fitcheck}
target=build/fitcheck
if [ -f "$target/fitcheck.mjs" ] && [ -d "$target/node_modules" ]; then
  exit 0
fi
if [ ! -f "$source_dir/install.sh" ]; then
  echo "install-fitcheck: no checker at $source_dir" >&2
  exit 3
fi
mkdir -p build
bash "$source_dir/install.sh" "$(pwd)/$target"
