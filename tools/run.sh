#!/usr/bin/env bash
# Installs what is missing, builds Orrindel (and only what it needs: the tests,
# the benchmarks and the other programs are built by tools/test.sh), and
# starts it on $DISPLAY.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh orrindel
exec build/bin/orrindel "$@"
