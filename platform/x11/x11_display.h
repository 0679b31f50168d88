#pragma once

// Opening the X display. Every thread that talks to the X server keeps a
// connection of its own; XInitThreads runs once before the first one.
typedef struct _XDisplay Display;

// This thread's own connection to $DISPLAY (opened on first use, closed when
// the thread ends); nullptr when the display cannot be opened.
Display* ThreadDisplay();

// Call once at start, before any thread opens a connection.
void InitX11Threads();

// A connection of its own to $DISPLAY (nullptr when it cannot be opened),
// for a thread that needs more than ThreadDisplay. Connections are opened
// and closed through these two only: the X extension libraries keep
// process-wide state about open connections that is not safe against one
// thread's connection closing while another's is set up.
Display* OpenConnection();
void CloseConnection(Display* display);
