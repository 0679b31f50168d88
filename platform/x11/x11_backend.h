#pragma once

// Installs the X11 backend behind the platform seams: input injection and
// queries, input hooks, system-wide hotkeys and the keys of Qt key events.
// A program's main calls it once, before any of them is used.
void InstallX11Backend();
