#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Without a display an
# Xvfb server is started for the run; tests that drive the X server start a
# private one each (tests/support/run-test.sh), so they never touch the
# user's desktop and can run in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh

source tools/xvfb-lib.sh
trap stop_xvfb EXIT
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
fi

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
