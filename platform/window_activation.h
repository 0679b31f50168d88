#pragma once

#include <QtGlobal>

// Bringing a top-level window forward on the user's behalf: when a second
// start of the program hands over to the first, the request stands for the
// user's own action, so the window manager takes it as it takes a click on
// the window's task-bar entry. A program's own request carries the time of
// the last event the program saw, and window managers refuse it when
// another window has been used since.
using WindowActivator = bool (*)(quintptr windowId);

// Installs the backend's way and returns the one it replaced; without one,
// no request is sent.
WindowActivator SetWindowActivator(WindowActivator activator);

// True when the request went to a window manager that takes it.
bool ActivateWindowForUser(quintptr windowId);
