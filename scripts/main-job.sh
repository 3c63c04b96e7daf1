#!/usr/bin/env bash
# The main job: installs what is missing, builds the module's libraries and runs the best
# end-to-end path that exists today (see README, "Status").
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh plain
(cd build/plain && ctest --output-on-failure)
