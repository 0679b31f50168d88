#pragma once

class InputSeam;

// The input seam on the X server: XTest injection and pointer, keyboard and
// screen queries, each on the calling thread's own connection. One object
// serves every thread; it lives for the process.
InputSeam* CreateX11InputSeam();

// Releases every key and button this process's XTest calls hold down, by
// keycode and button number, on a connection opened for it (any thread's
// own may be the one that broke). For the end of the process. Returns how
// many were released. Waits a moment at most for what another thread holds,
// and leaves its connection open for the process's end.
int ReleaseInjectedOnFreshConnection();
