#!/usr/bin/env bash
# e2e.sh PAGE.html: runs one end-to-end page in the test browser under a virtual X display, with
# this build's plugin folder as the only one the browser reads plugins from (testbrowser
# --plugin-folder): a module installed anywhere else, of this build or another, never reaches the
# page. Builds nothing: run scripts/build.sh plain first.
# A page names what it needs in its head: the simulated units it expects,
#   <meta name="simulated-units" content="gps:SIMGPS001,pace=fast">
# (used when KESTOVAN_SIMULATED_UNITS is not set; syntax at the top of simulator/UnitListParser.h),
# and, when a minute is too short, its time, <meta name="page-time-ms" content="240000">.
# The page gets the plugin version that the build wrote (generated/PluginVersion.h) as its URL's
# query, plugin-version=..., to compare with what the module reports.
# The module writes its FIT files under $XDG_DATA_HOME/Selvantrix. The page runs with
# XDG_DATA_HOME=$E2E_DATA_HOME when that is set (scripts/e2e-suite.sh checks the files there;
# scripts/main-job.sh names the user's own data folder), else with a temporary folder that is
# removed afterwards: a page run on its own leaves nothing in the user's data folder.
# A page about a browser without the module says <meta name="plugin-module" content="absent">: the
# browser then reads an empty folder.
# BUILD_DIR picks another plain build folder (default build/plain); E2E_TIMEOUT_MS overrides the
# page's time (default 60000).
# Exit status: the test browser's (0 pass, 1 fail, 2 time-out), 3 when something is missing, 130 or
# 143 when SIGINT or SIGTERM ended the page (its browser and X display with it: scripts/jobs.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/jobs.sh"

page=${1:-}
if [ -z "$page" ] || [ ! -f "$page" ]; then
  echo "usage: scripts/e2e.sh PAGE.html" >&2
  exit 3
fi
build=${BUILD_DIR:-$root/build/plain}
browser=$build/host/testbrowser
plugins=$build/plugins
version_header=$build/generated/PluginVersion.h
for needed in "$browser" "$plugins/npKestovanOrvekPlugin.so" "$version_header"; do
  if [ ! -e "$needed" ]; then
    echo "e2e: $needed is missing: build the plain tree first (scripts/build.sh plain)" >&2
    exit 3
  fi
done
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "e2e: xvfb-run is missing: run scripts/setup.sh" >&2
  exit 3
fi

# page_meta NAME: the content of the page's <meta name="NAME" content="..."> (empty when it has none).
page_meta() {
  sed -n "s/.*<meta name=\"$1\" content=\"\([^\"]*\)\".*/\1/p" "$page" | head -n 1
}
if [ -z "${KESTOVAN_SIMULATED_UNITS+set}" ]; then
  units=$(page_meta simulated-units)
  [ -z "$units" ] || export KESTOVAN_SIMULATED_UNITS=$units
fi
page_time=$(page_meta page-time-ms)
version=$(sed -n 's/^#define PLUGIN_VERSION "\(.*\)"$/\1/p' "$version_header")

# QtWebKit needs a real X display. The plugin paths of the environment decide nothing once the
# browser is given its folder; unset, they add nothing to the engine's first look at its own
# folders (host/main.cpp).
unset QT_QPA_PLATFORM QTWEBKIT_PLUGIN_PATH MOZ_PLUGIN_PATH
runtime=$(mktemp -d)
trap 'end_jobs; rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
if [ -n "${E2E_DATA_HOME:-}" ]; then
  export XDG_DATA_HOME=$E2E_DATA_HOME
  data="$XDG_DATA_HOME/Selvantrix"
else
  export XDG_DATA_HOME=$runtime/data
  mkdir "$XDG_DATA_HOME"
  data="a temporary folder (E2E_DATA_HOME names another)"
fi
if [ "$(page_meta plugin-module)" = absent ]; then
  plugins=$runtime/no-plugins
  mkdir "$plugins"
fi

echo "e2e: $page${KESTOVAN_SIMULATED_UNITS:+ (simulated units $KESTOVAN_SIMULATED_UNITS)}; FIT files into $data"
status=0
run_job timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$browser" "$page" --plugin-folder "$plugins" \
  --query "plugin-version=$version" --timeout "${E2E_TIMEOUT_MS:-${page_time:-60000}}" || status=$?
echo "e2e: test browser exit status $status"
exit $status
