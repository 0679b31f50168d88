#!/usr/bin/env bash
# Runs KWin on a virtual framebuffer for one test, in a folder of the test's
# own:
#   headless-kwin.sh FOLDER WIDTHxHEIGHT OUTPUTS LAYOUT
# FOLDER/run becomes KWin's private XDG_RUNTIME_DIR (its socket is
# FOLDER/run/wayland-0), FOLDER/config its configuration, with the keyboard
# layout LAYOUT ("de", "us"), FOLDER/data its data folder: the desktop
# entries the caller put in FOLDER/data/applications are those KWin reads
# for the programs it offers its restricted protocols to, the service cache
# being built first as a desktop session builds it. OUTPUTS outputs of
# WIDTHxHEIGHT are placed left to right; FOLDER/kwin.log is the log. KWin
# replaces this script, so its process is the caller's child and ends with
# it. When KWin cannot be started here the script says why on standard error
# and ends with status 77.
#
# KWin runs as the user running the test: it grants its protocols after
# reading the client's executable (/proc/PID/exe), which it may read only of
# its own user's processes, as on a desktop.
set -uo pipefail

folder="${1:?usage: headless-kwin.sh FOLDER WIDTHxHEIGHT OUTPUTS LAYOUT}"
size="${2:-1280x800}"
outputs="${3:-1}"
layout="${4:-us}"

skip() {
  echo "$*" >&2
  exit 77
}

kwin=$(command -v kwin_wayland) || skip "kwin_wayland is not installed (tools/install-deps.sh installs it)"
command -v kbuildsycoca5 >/dev/null || skip "kbuildsycoca5 is not installed (tools/install-deps.sh installs it)"

mkdir -p "$folder/run" "$folder/config" "$folder/data/applications" "$folder/cache" "$folder/bin"
chmod 700 "$folder/run"
# Debian's kwin_wayland carries a file capability (cap_sys_resource); where
# the container cannot grant it the binary does not execute at all. A copy
# carries none and runs the same.
cp "$kwin" "$folder/bin/kwin_wayland" || skip "kwin_wayland could not be copied"

cat >"$folder/config/kxkbrc" <<CONF
[Layout]
LayoutList=$layout
Use=true
CONF

env=(env -i PATH="$PATH" HOME="$folder/run" XDG_RUNTIME_DIR="$folder/run"
  XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/data" XDG_CACHE_HOME="$folder/cache"
  XDG_DATA_DIRS=/usr/local/share:/usr/share)
"${env[@]}" kbuildsycoca5 --noincremental >"$folder/kbuildsycoca5.log" 2>&1 ||
  skip "kbuildsycoca5 failed: $(tail -n 1 "$folder/kbuildsycoca5.log")"

exec "${env[@]}" "$folder/bin/kwin_wayland" --virtual --socket wayland-0 \
  --width "${size%x*}" --height "${size#*x}" --output-count "$outputs" \
  --no-lockscreen --no-global-shortcuts --no-kactivities >"$folder/kwin.log" 2>&1 </dev/null
