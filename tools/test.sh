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
# Every test that passed only on a retry is named at the end, never hidden.
failed_log=build/Testing/Temporary/LastTestsFailed.log
total=$(ctest --test-dir build -N | sed -n 's/^Total Tests: //p')
rm -f "$failed_log"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 || true
failing=()
[ -f "$failed_log" ] && mapfile -t failing < <(cut -d: -f2- "$failed_log")
first_failures=("${failing[@]}")
for round in 2 3; do
  [ ${#failing[@]} -eq 0 ] && break
  echo "Running again (try $round of 3): ${failing[*]}"
  rm -f "$failed_log"
  ctest --test-dir build --output-on-failure --timeout 600 \
    -R "^($(IFS='|'; echo "${failing[*]}"))\$" || true
  failing=()
  [ -f "$failed_log" ] && mapfile -t failing < <(cut -d: -f2- "$failed_log")
done

retried=()
for t in "${first_failures[@]}"; do
  keep=1
  for f in "${failing[@]}"; do [ "$t" = "$f" ] && keep=0; done
  [ "$keep" = 1 ] && retried+=("$t")
done
echo
if [ ${#retried[@]} -eq 0 ]; then
  echo "Passed only on a retry: none"
else
  echo "Passed only on a retry: ${retried[*]}"
fi
[ ${#failing[@]} -gt 0 ] && echo "Failed in all three tries: ${failing[*]}"
echo "tests: $((total - ${#failing[@]})) passed, ${#failing[@]} failed"
[ ${#failing[@]} -eq 0 ]
