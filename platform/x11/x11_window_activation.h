#pragma once

#include <QtGlobal>

// The X11 way of ActivateWindowForUser: a _NET_ACTIVE_WINDOW request with
// the source a pager's (a direct user action), on this thread's connection.
// False when the window manager does not list _NET_ACTIVE_WINDOW as
// supported (or there is none).
bool X11ActivateWindowForUser(quintptr windowId);
