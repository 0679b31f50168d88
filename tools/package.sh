#!/usr/bin/env bash
# Builds the Debian package build/velquin_<version>_<arch>.deb from a fresh
# build; with --install also installs it (through apt, so its dependencies
# come along):  bash tools/package.sh --install
set -euo pipefail
cd "$(dirname "$0")/.."
install=0
case "${1:-}" in
  --install) install=1 ;;
  "") ;;
  *) echo "usage: tools/package.sh [--install]" >&2; exit 2 ;;
esac
bash tools/install-deps.sh
bash tools/build.sh
(cd build && cpack -G DEB)
deb=$(ls -t build/velquin_*.deb | head -n 1)
echo "Package: $deb"
if [ "$install" = 1 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y "./$deb"
fi
