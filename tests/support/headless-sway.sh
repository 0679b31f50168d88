#!/usr/bin/env bash
# Runs a headless sway for one test, in a folder of the test's own:
#   headless-sway.sh FOLDER [OUTPUT_MODE...]
# FOLDER/run becomes sway's private XDG_RUNTIME_DIR, FOLDER/config its
# configuration, with one headless output per OUTPUT_MODE ("1280x800",
# "800x600@2" for scale 2, placed left to right; one 1280x800 output when none
# is given), and FOLDER/sway.log its log. sway replaces this script, so its
# process is the caller's child; it is ready once FOLDER/run holds its
# wayland-N and sway-ipc sockets, and it ends with its parent. When sway
# cannot be started here the script says why on standard error and ends with
# status 77.
#
# sway refuses to run as root: started by root, it runs as the unprivileged
# user tools/install-deps.sh creates (velquin-wayland).
set -uo pipefail

folder="${1:?usage: headless-sway.sh FOLDER [OUTPUT_MODE...]}"
shift
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(1280x800)
user=velquin-wayland

skip() {
  echo "$*" >&2
  exit 77
}

command -v sway >/dev/null || skip "sway is not installed (tools/install-deps.sh installs it)"
as=()
if [ "$(id -u)" -eq 0 ]; then
  id "$user" >/dev/null 2>&1 || skip "user $user is missing (tools/install-deps.sh creates it)"
  # The change of user clears the parent-death signal; setpriv sets it again.
  as=(setpriv --reuid="$user" --regid="$user" --clear-groups --pdeathsig TERM --)
fi

mkdir -p "$folder/run"
chmod 755 "$folder"
chmod 700 "$folder/run"
[ ${#as[@]} -gt 0 ] && chown "$user:$user" "$folder/run"

{
  x=0
  i=1
  for mode in "${modes[@]}"; do
    size="${mode%@*}"
    scale=1
    [ "$size" != "$mode" ] && scale="${mode#*@}"
    echo "output HEADLESS-$i mode $size position $x 0 scale $scale"
    width="${size%x*}"
    x=$((x + width / scale))
    i=$((i + 1))
  done
  # No bar, no decorations, nothing of sway's own drawn over the test's windows.
  echo "default_border none"
  echo "focus_follows_mouse no"
  # Xwayland is not needed, and sway 1.7 can crash tearing down virtual devices
  # with an X window open.
  echo "xwayland disable"
} >"$folder/config"
chmod 644 "$folder/config"

exec env -i PATH="$PATH" XDG_RUNTIME_DIR="$folder/run" HOME="$folder/run" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  WLR_HEADLESS_OUTPUTS="${#modes[@]}" \
  "${as[@]}" sway -c "$folder/config" >"$folder/sway.log" 2>&1 </dev/null
