#pragma once

// Guards against injected input left held down when the process ends. A
// process that ends while its injection holds keys or mouse buttons leaves
// them down on the X server, which then drags with every mouse move and
// applies the modifiers to every key the user types.
// - Every exit() (the ends after a broken connection to the X server too:
//   Qt's and Xlib's handlers exit with status 1) first refuses any further
//   press and releases the keycodes and buttons this process's XTest calls
//   hold, on a fresh connection.
// - A watcher process covers the ends that run no code of the program's own
//   (kill -9, a crash): a copy of the program made at start-up that waits
//   on a socket to it. The program tells it when its injection starts to
//   hold something and when it holds nothing any more. When the socket
//   closes while something is held, the watcher releases, through XTest on
//   a connection of its own, every key and button the server shows down;
//   the server ignores the release of what the XTest devices do not hold.
// Call once at start, after the backend is installed, before any thread is started
// and while no X connection is open (it forks; it then starts a short-lived
// thread of its own that reaps the intermediate process). False when the
// watcher could not be started; the exit release is in place all the same.
bool GuardHeldInput();

// Releases, on display, every key and pointer button the server shows down
// (what the watcher does). Returns how many releases were sent.
int ReleaseAllHeldOnServer(struct _XDisplay* display);
