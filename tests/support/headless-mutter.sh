#!/usr/bin/env bash
# Runs a headless mutter for one test, with a session bus and PipeWire of its
# own, in a folder of the test's own:
#   headless-mutter.sh FOLDER PORTAL [LAYOUT]
# FOLDER/run becomes the private XDG_RUNTIME_DIR, holding mutter's wayland-0,
# PipeWire's pipewire-0 and the session bus's socket "bus" (any user may
# connect to it, so a test run by root reaches a bus of the unprivileged
# user); the logs go to FOLDER/run/*.log. PORTAL is the tests' desktop portal
# (velquin_test_portal), started on that bus before mutter: it also tells
# mutter the keyboard layout, LAYOUT (an XKB layout name; "us" when none is
# given). One virtual monitor of 1280x720 (Meta-0). All of them end with this
# script, and it ends with its parent. When mutter cannot
# be started here the script says why on standard error and ends with
# status 77.
#
# Started by root, everything runs as the unprivileged user
# tools/install-deps.sh creates (velquin-wayland), as on sway.
set -uo pipefail

folder="${1:?usage: headless-mutter.sh FOLDER PORTAL [LAYOUT]}"
portal="${2:?usage: headless-mutter.sh FOLDER PORTAL [LAYOUT]}"
layout="${3:-us}"
user=velquin-wayland

skip() {
  echo "$*" >&2
  exit 77
}

for tool in mutter pipewire dbus-daemon; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh installs it)"
done
as=()
if [ "$(id -u)" -eq 0 ]; then
  id "$user" >/dev/null 2>&1 || skip "user $user is missing (tools/install-deps.sh creates it)"
  as=(setpriv --reuid="$user" --regid="$user" --clear-groups --pdeathsig TERM --)
fi

mkdir -p "$folder/run"
chmod 755 "$folder"
chmod 700 "$folder/run"
[ ${#as[@]} -gt 0 ] && chown "$user:$user" "$folder/run"

cat >"$folder/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$folder/run/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
chmod 644 "$folder/bus.conf"

# Each a child of one shell of the unprivileged user: each dies
# with it (parent-death signal), and it ends them when it is told to end.
inner='
folder=$1 portal=$2 layout=$3
setpriv --pdeathsig TERM -- dbus-daemon --config-file="$folder/bus.conf" --nofork \
  >"$folder/run/dbus.log" 2>&1 &
bus=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/run/bus"
for _ in $(seq 100); do [ -S "$folder/run/bus" ] && break; sleep 0.05; done
setpriv --pdeathsig TERM -- pipewire >"$folder/run/pipewire.log" 2>&1 &
pw=$!
for _ in $(seq 100); do [ -S "$folder/run/pipewire-0" ] && break; sleep 0.05; done
setpriv --pdeathsig TERM -- "$portal" Meta-0 "$layout" "$folder/run/portal-ready" \
  >"$folder/run/portal.log" 2>&1 &
tp=$!
for _ in $(seq 200); do [ -e "$folder/run/portal-ready" ] && break; sleep 0.05; done
# The portal stands in for localed too, which mutter asks on the system bus.
DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" setpriv --pdeathsig KILL -- \
  mutter --headless --wayland --no-x11 --virtual-monitor 1280x720 >"$folder/run/mutter.log" 2>&1 &
m=$!
# Mutter told to end while a client or a remote-desktop session is still open
# can spin instead of ending, and would outlive the test: it gets two seconds,
# then it is killed.
end_all() {
  kill $m $tp $pw $bus 2>/dev/null
  for _ in $(seq 40); do kill -0 $m 2>/dev/null || break; sleep 0.05; done
  kill -KILL $m $tp $pw $bus 2>/dev/null
}
trap "end_all; exit 0" TERM INT
wait $m
end_all
'
exec env -i PATH="$PATH" XDG_RUNTIME_DIR="$folder/run" HOME="$folder/run" \
  GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  "${as[@]}" bash -c "$inner" headless-mutter "$folder" "$portal" "$layout" </dev/null >/dev/null 2>&1
