#pragma once

#include "platform/backend.h"

// The backend for this desktop, by the first entry of the table in
// backend_choice.cpp that takes it: the one "--backend x11|wayland" or
// $VELQUIN_BACKEND names, else the desktop's (Wayland where WAYLAND_DISPLAY
// is set and the compositor lets a client inject). "--backend" and its name
// are taken out of argv. Made on first call and kept for the process; not
// installed.
Backend& ChooseBackend(int& argc, char** argv);

// The start of every program's main, before Qt and before any thread, in
// the order it needs: the process set-up (PrepareProcess), the chosen
// backend's own preparation (on X: Xlib's threads), its installation, the
// display check (before Qt opens the display, which would abort without
// one; what it opens is closed again before the fork), the held-input
// guard (a fork: before any thread, with no connection open; a fork before
// the check would slow the check's connection, as the memory the program
// then writes is still shared with the forked process), and the Qt
// platform the backend needs unless the environment names one. Returns
// what the check found.
DisplayStatus StartBackend(int& argc, char** argv, const DisplayNeeds& needs);
