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
// and closed through these only: the X extension libraries keep
// process-wide state about open connections that is not safe against one
// thread's connection closing while another's is set up. Every connection
// opened here ends the process when the server closes it or goes away
// (OnConnectionLost below), as Xlib's own handler would, but once and
// without waiting on anything another thread may hold.
Display* OpenConnection();
void CloseConnection(Display* display);

// For the process's last moments: a connection opened only if the lock
// over connections is free within a moment or held by this very thread (it
// may be the one whose connection broke while closing), else nullptr.
Display* OpenConnectionAtEnd();

// What runs when the process must end because an X connection is lost, or
// ends anyway (exit): the first caller alone runs it, later callers (another
// thread, or the same one again from inside it) do nothing. Set by the
// held-input guard; nothing until then.
using ProcessEndHandler = void (*)();
void SetProcessEndHandler(ProcessEndHandler handler);
// Runs the handler unless the process end has begun already; true when this
// call is the first.
bool BeginProcessEnd();
// Whether the process end has begun.
bool ProcessEnding();
