#!/usr/bin/env bash
# Configures and builds the project into build/ (warnings are errors under CI).
# With target names, builds only those and what they need (tools/run.sh
# builds the one program it starts); without, everything: the four
# programs, the tests and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIN_WERROR="$werror" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
