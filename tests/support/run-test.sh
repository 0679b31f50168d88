#!/usr/bin/env bash
# Runs one test program on a private X server, in a fresh home of its own:
#   run-test.sh [--no-x | --wm] PROGRAM [ARGS...]
# --no-x starts no X server (and unsets DISPLAY); --wm also starts openbox, for
# tests that check focus, minimise and raise.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tools/xvfb-lib.sh"

wm=0
x=1
case "${1:-}" in
  --wm) wm=1; shift ;;
  --no-x) x=0; shift ;;
esac

root=$(mktemp -d /tmp/velquin-test.XXXXXX)
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_RUNTIME_DIR="$root/run"
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_DOCUMENTS_DIR
# No test reaches the system bus, where a shutdown request could power the
# machine off: the address names a socket that does not exist.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/no-system-bus"

cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$root"
}
trap cleanup EXIT

if [ "$x" = 1 ]; then
  start_xvfb || exit 1
else
  unset DISPLAY
fi
# openbox names its check window on the root (_NET_SUPPORTING_WM_CHECK) once it
# manages the screen; the test starts only then, so no window of the test is
# mapped before a window manager is there to frame and focus it.
wm_ready() {
  case "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" in
    *"window id"*) return 0 ;;
  esac
  return 1
}
if [ "$wm" = 1 ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 200); do
    wm_ready && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! wm_ready; then
    echo "openbox did not take the screen (it ended, or 10 s passed)" >&2
    exit 1
  fi
fi
export QT_QPA_PLATFORM=xcb
# Read only by a sanitizer build; a person's own LSAN_OPTIONS come last.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$@"
