#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# and only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libx11-dev libxcb1-dev libxtst-dev libxi-dev libpng-dev zlib1g-dev
  libevdev-dev libxkbcommon-dev xkb-data evemu-tools
  libgtest-dev libgmock-dev
  clang libclang-rt-dev
  xvfb openbox x11-utils x11-xkb-utils xterm xdotool
  fonts-dejavu-core xdg-utils
  dpkg-dev desktop-file-utils appstream shared-mime-info libfile-mimeinfo-perl librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
