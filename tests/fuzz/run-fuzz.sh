#!/usr/bin/env bash
# Builds the fuzz targets with clang into BUILD_DIR and runs each for SECONDS
# seconds (in parallel), starting from the seed inputs in corpus/:
#   run-fuzz.sh BUILD_DIR [SECONDS]
# Fails when the build fails or a fuzzer finds a crash (its input is kept in
# BUILD_DIR/crashes).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
seconds="${2:-20}"

cmake -S "$here" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >"$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" -j 4

mkdir -p "$out/crashes"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1"
pids=()
for target in record_file record_text profile version_info; do
  work="$out/corpus-$target"
  mkdir -p "$work"
  "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/crashes/$target-" \
    "$work" "$here/corpus/$target" >"$out/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then status=1; fi
done
for target in record_file record_text profile version_info; do
  echo "== $target"
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done)" "$out/$target.log" || true
  if [ "$status" -ne 0 ]; then tail -60 "$out/$target.log"; fi
done
exit "$status"
