#!/usr/bin/env bash
# Start to mapped window in instructions, which a busy machine does not
# change: each program named (default: orrindel) and the bare Qt Widgets
# program run once under callgrind on a private Xvfb, counted from the
# process's start to the map request of its top-level window (the last
# QWidgetPrivate::show_sys of the first showing). Wall-clock figures are
# startup_bench's; this one is for comparing two builds on a noisy machine.
#   bench/startup_instructions.sh [build/bin/PROGRAM...]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || { echo "startup_instructions: needs valgrind" >&2; exit 1; }
source tools/xvfb-lib.sh
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/run"
unset XDG_DOCUMENTS_DIR
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Instructions of the program's own process up to its window's map request.
count() {
  local program=$1 out="$work/$(basename "$1")"
  mkdir -p "$out"
  # The first start makes the folders and settings.
  timeout -s TERM 5 "$program" >/dev/null 2>&1 || true
  timeout -s TERM 60 valgrind --tool=callgrind --dump-after='QWidgetPrivate::show_sys*' \
    --callgrind-out-file="$out/cg.%p" "$program" >/dev/null 2>&1 || true
  local first
  first=$(ls "$out"/cg.*.1 2>/dev/null | head -n 1)
  [ -n "$first" ] || { echo 0; return; }
  # Parts 1..n end at each show_sys; the rest of the run is not counted.
  cat "${first%.1}".[0-9]* | awk '/^summary:/ { n += $2 } END { print n }'
}

programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(build/bin/orrindel)
bare=$(count build/bench/bare_qt_window)
echo "startup_instructions: start to mapped window, instructions (callgrind)"
printf '  %-16s %12d\n' "bare Qt Widgets" "$bare"
for p in "${programs[@]}"; do
  n=$(count "$p")
  awk -v name="$(basename "$p")" -v n="$n" -v bare="$bare" \
    'BEGIN { printf "  %-16s %12d  ratio %.2f\n", name, n, (bare > 0 ? n / bare : 0) }'
done
