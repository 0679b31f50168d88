#!/usr/bin/env bash
# Installs what is missing, builds, and starts Orrindel on $DISPLAY.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
exec build/bin/orrindel "$@"
