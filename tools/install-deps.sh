#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# and only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libx11-dev libxcb1-dev libx11-xcb-dev libxcb-randr0-dev libxtst-dev libxi-dev libpng-dev zlib1g-dev
  libevdev-dev xkb-data evemu-tools
  libgtest-dev libgmock-dev
  clang libclang-rt-dev
  xvfb openbox x11-utils x11-xkb-utils xterm xdotool
  fonts-dejavu-core xdg-utils
  dpkg-dev desktop-file-utils appstream shared-mime-info libfile-mimeinfo-perl librsvg2-bin
  libwayland-dev wayland-protocols libxkbcommon-dev sway wtype qt6-wayland weston
  plasma-wayland-protocols kwin-wayland
  mutter pipewire pipewire-bin dbus-daemon
)

# Headless sway refuses to run as root; the Wayland tests run it as this
# unprivileged user when they are started by root.
wayland_user=velquin-wayland
add_wayland_user() {
  id "$wayland_user" >/dev/null 2>&1 && return 0
  [ "$(id -u)" -ne 0 ] && return 0
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    "$wayland_user"
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  add_wayland_user
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
add_wayland_user
