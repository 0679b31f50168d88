#pragma once

#include <functional>

class QObject;

// A request from outside to end the process (SIGTERM, SIGINT, SIGHUP: a
// logout, kill, Ctrl + C in a terminal) delivered to the user-interface
// thread as a call of onQuit, so the program can stop what it is doing,
// release what it holds and end as if closed. The call is made from the
// event loop of the thread that installed it (nested loops included), for
// each request, while context lives, with the signal's number.
void CallOnQuitRequest(QObject* context, std::function<void(int signal)> onQuit);
