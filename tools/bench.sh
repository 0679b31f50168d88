#!/usr/bin/env bash
# Builds and runs the benchmarks (bench/*_bench.cpp) on a private Xvfb, or the
# one named: tools/bench.sh [NAME...], e.g. tools/bench.sh replay_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
# The click benchmark measures xdotool beside Fennick; only it needs xdotool.
if ! command -v xdotool >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends xdotool
fi
source tools/xvfb-lib.sh
trap stop_xvfb EXIT
start_xvfb
# The X server stamps the events the benchmarks time: at real-time priority
# where allowed, so that the machine's other load does not shift them.
chrt -f -p 20 "$XVFB_PID" 2>/dev/null || true
# The benchmarks weigh the X server's share of the work too.
export VELQUIN_XSERVER_PID="$XVFB_PID"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in build/bench/*_bench; do names+=("$(basename "$f")"); done
fi
status=0
for name in "${names[@]}"; do
  echo "== $name"
  "build/bench/$name" || status=1
done
exit $status
