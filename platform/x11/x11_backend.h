#pragma once

// Installs the X11 backend behind the platform seams: input injection and
// queries, input hooks, system-wide hotkeys, the keys of Qt key events and
// the pointer and keyboard grab of point capture.
// A program's main calls it once, before any of them is used.
void InstallX11Backend();
