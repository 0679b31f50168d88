#!/usr/bin/env bash
# Builds and runs the benchmarks (bench/*_bench.cpp) on a private Xvfb, or the
# ones named: tools/bench.sh [NAME...] [ARG...], e.g. tools/bench.sh
# replay_bench, or tools/bench.sh click_bench 1 10 (the other words are handed
# to each benchmark named).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
# The peers the benchmarks measure beside the programs: xdotool (clicks, key
# presses, waiting) and cnee (waiting, start of a replay, memory of big
# records).
missing=()
command -v xdotool >/dev/null || missing+=(xdotool)
command -v cnee >/dev/null || missing+=(cnee)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
source tools/xvfb-lib.sh
trap stop_xvfb EXIT
start_xvfb
# The X server stamps the events the benchmarks time: at real-time priority
# where allowed, so that the machine's other load does not shift them.
chrt -f -p 20 "$XVFB_PID" 2>/dev/null || true
# The benchmarks weigh the X server's share of the work too.
export VELQUIN_XSERVER_PID="$XVFB_PID"
names=()
args=()
for word in "$@"; do
  if [ -x "build/bench/$word" ]; then names+=("$word"); else args+=("$word"); fi
done
if [ ${#names[@]} -eq 0 ]; then
  for f in build/bench/*_bench; do names+=("$(basename "$f")"); done
fi
status=0
for name in "${names[@]}"; do
  echo "== $name"
  "build/bench/$name" "${args[@]}" || status=1
done
exit $status
