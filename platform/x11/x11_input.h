#pragma once

class InputSeam;

// The input seam on the X server: XTest injection and pointer, keyboard and
// screen queries, each on the calling thread's own connection. One object
// serves every thread; it lives for the process.
InputSeam* CreateX11InputSeam();
