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
# The e2e tests hold the replay to the millisecond by the X server's clock; on
# a loaded machine a run can lose a time slice at the wrong moment. A test that
# fails is run again (up to three times in all): a real fault fails every time.
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:3
