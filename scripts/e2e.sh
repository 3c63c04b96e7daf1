#!/usr/bin/env bash
# e2e.sh PAGE.html: runs one end-to-end page in the test browser under a virtual X display, with the
# module on the browser's plugin path. Builds nothing: run scripts/build.sh plain first.
# BUILD_DIR picks another plain build folder (default build/plain); E2E_TIMEOUT_MS the page's time.
# Exit status: the test browser's (0 pass, 1 fail, 2 time-out), 3 when something is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

page=${1:-}
if [ -z "$page" ] || [ ! -f "$page" ]; then
  echo "usage: scripts/e2e.sh PAGE.html" >&2
  exit 3
fi
build=${BUILD_DIR:-$root/build/plain}
browser=$build/host/testbrowser
plugins=$build/plugins
for needed in "$browser" "$plugins/npKestovanOrvekPlugin.so"; do
  if [ ! -e "$needed" ]; then
    echo "e2e: $needed is missing: build the plain tree first (scripts/build.sh plain)" >&2
    exit 3
  fi
done
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "e2e: xvfb-run is missing: run scripts/setup.sh" >&2
  exit 3
fi

# QtWebKit reads only these folders for plugins (not recursively) and needs a real X display.
export QTWEBKIT_PLUGIN_PATH=$plugins
unset QT_QPA_PLATFORM MOZ_PLUGIN_PATH
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

echo "e2e: $page"
set +e
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$browser" "$page" --timeout "${E2E_TIMEOUT_MS:-60000}"
status=$?
set -e
echo "e2e: test browser exit status $status"
exit $status
