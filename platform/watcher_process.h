#pragma once

#include <functional>

// Starts a watcher process for what the program's death must undo: a copy of
// the program, forked twice so that it is nobody's child here (a short-lived
// thread reaps the middle process, so the start does not wait for the second
// fork), in a session of its own and deaf to terminal and termination
// signals, so that signals to the program's process group do not reach it.
// It is named "input-watcher", its standard input and output are /dev/null,
// and it keeps only its end of a socket pair of the given type, as fd 3, and
// standard error; watch then runs there and must not return. The program's
// end is returned (close-on-exec: a program started from this one must not
// keep the watcher waiting after this process is gone), or -1. Call before
// any thread and with no connection to the desktop open.
int StartWatcherProcess(int socketType, const std::function<void(int fd)>& watch);
