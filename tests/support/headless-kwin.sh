#!/usr/bin/env bash
# Runs KWin on a virtual framebuffer for one test, in a folder of the test's
# own:
#   headless-kwin.sh FOLDER WIDTHxHEIGHT OUTPUTS LAYOUT [shortcuts|none]
# FOLDER/run becomes KWin's private XDG_RUNTIME_DIR (its socket is
# FOLDER/run/wayland-0), FOLDER/config its configuration, with the keyboard
# layout LAYOUT ("de", "us"), FOLDER/data its data folder: the desktop
# entries the caller put in FOLDER/data/applications are those KWin reads
# for the programs it offers its restricted protocols to, the service cache
# being built first as a desktop session builds it. OUTPUTS outputs of
# WIDTHxHEIGHT are placed left to right; FOLDER/kwin.log is the log. KWin
# replaces this script, so its process is the caller's child and ends with
# it. With "shortcuts" KWin gets a session bus of its own, FOLDER/run/bus
# (ended with KWin), on which it serves KDE's global shortcuts as in a Plasma
# session; FOLDER/config/kglobalshortcutsrc, when the caller wrote one, holds
# the user's changes to them. Without, KWin runs with no bus and no global
# shortcuts. When KWin cannot be started here the script says why on
# standard error and ends with status 77.
#
# KWin runs as the user running the test: it grants its protocols after
# reading the client's executable (/proc/PID/exe), which it may read only of
# its own user's processes, as on a desktop.
set -uo pipefail

folder="${1:?usage: headless-kwin.sh FOLDER WIDTHxHEIGHT OUTPUTS LAYOUT}"
size="${2:-1280x800}"
outputs="${3:-1}"
layout="${4:-us}"
shortcuts="${5:-none}"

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
kwin_args=(--no-global-shortcuts)
if [ "$shortcuts" = shortcuts ]; then
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (tools/install-deps.sh installs it)"
  cat >"$folder/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$folder/run/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  # A child of KWin once this script becomes it: it ends when KWin does.
  setpriv --pdeathsig TERM -- dbus-daemon --config-file="$folder/bus.conf" --nofork \
    >"$folder/dbus.log" 2>&1 </dev/null &
  for _ in $(seq 100); do [ -S "$folder/run/bus" ] && break; sleep 0.05; done
  [ -S "$folder/run/bus" ] || skip "dbus-daemon did not start: $(tail -n 1 "$folder/dbus.log")"
  env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/run/bus")
  kwin_args=()
fi

"${env[@]}" kbuildsycoca5 --noincremental >"$folder/kbuildsycoca5.log" 2>&1 ||
  skip "kbuildsycoca5 failed: $(tail -n 1 "$folder/kbuildsycoca5.log")"

exec "${env[@]}" "$folder/bin/kwin_wayland" --virtual --socket wayland-0 \
  --width "${size%x*}" --height "${size#*x}" --output-count "$outputs" \
  --no-lockscreen --no-kactivities "${kwin_args[@]}" >"$folder/kwin.log" 2>&1 </dev/null
