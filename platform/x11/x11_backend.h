#pragma once

#include "platform/x11/x11_extensions.h"

// Installs the X11 backend behind the platform seams: input injection and
// queries, input hooks, system-wide hotkeys, the keys of Qt key events and
// the pointer and keyboard grab of point capture.
// A program's main calls it once, before any of them is used.
void InstallX11Backend();

// The start of every program's main, before Qt and before any thread, in
// the order it needs: the process set-up (PrepareProcess), Xlib's threads,
// the backend, the display check (before Qt opens the display, which would
// abort without one; its connection is closed again before the fork), then
// the held-input watcher's fork (GuardHeldInput: before any thread, with no
// X connection open; a fork before the check would slow the check's
// connection, as the memory the program then writes is still shared with
// the forked process). Returns what the check found.
XInputSupport StartX11Program();
