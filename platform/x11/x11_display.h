#pragma once

// Opening the X display. Every thread that talks to the X server keeps a
// connection of its own; XInitThreads runs once before the first one.
typedef struct _XDisplay Display;

// This thread's own connection to $DISPLAY (opened on first use, closed when
// the thread ends); nullptr when the display cannot be opened.
Display* ThreadDisplay();

// Call once at start, before any thread opens a connection.
void InitX11Threads();
