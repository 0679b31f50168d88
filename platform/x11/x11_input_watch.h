#pragma once

// A watcher process for injected input. A process killed while its
// injection holds keys or mouse buttons down (kill -9, a crash) leaves them
// down on the X server, which then drags with every mouse move and applies
// the modifiers to every key the user types. The watcher is a copy of the
// program made at start-up that waits on a socket to it: the program tells
// it when its injection starts to hold something and when it holds nothing
// any more. When the socket closes while something is held (the program's
// process is gone however it ended) the watcher releases, through XTest on
// a connection of its own, every key and button the server shows down; the
// server ignores the release of whatever the XTest devices do not hold.
//
// Call once at start, before any thread is started (it forks). False when
// the watcher could not be started; the program runs on without it.
bool StartInputWatcher();

// Releases, on display, every key and pointer button the server shows down
// (what the watcher does). Returns how many releases were sent.
int ReleaseAllHeldOnServer(struct _XDisplay* display);
