#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// libXext keeps process-wide lists of the connections that have used an
// extension, and frees a list, without a lock, when its last connection
// closes. One thread's connection closing while another thread's connection
// first took on an extension wrote into the freed list (a stopped run's
// player thread ending just as the run released the modifier keys corrupted
// the heap). Every connection therefore joins those lists when it opens and
// leaves them when it closes, both under this lock. It is recursive: a
// connection that breaks while it closes ends the process from inside
// XCloseDisplay, and the end opens one more connection on the same thread.
std::recursive_timed_mutex g_connectionLock;

std::atomic<ProcessEndHandler> g_endHandler{nullptr};
std::atomic<bool> g_ending{false};
std::atomic<bool> g_endDone{false};
// Set on the thread running the end: a connection that breaks under it ends
// the process at once.
thread_local bool t_endingHere = false;

bool IsMainThread() {
    return ::getpid() == pid_t(::syscall(SYS_gettid));
}

struct ThreadConnection {
    Display* display = nullptr;
    bool tried = false;
    ~ThreadConnection() {
        // The main thread's connection goes with the process: its thread
        // ends only in exit(), where closing would wait on a server that
        // may be gone (and a broken connection would end the process from
        // inside the close).
        if (ProcessEnding() || IsMainThread()) return;
        CloseConnection(display);
    }
};

// Xlib calls this when a connection breaks; it must not return. Qt installs
// a handler of its own when it opens its display, so ours is put back each
// time one of our connections opens.
int OnConnectionLost(Display*) {
    if (t_endingHere || BeginProcessEnd()) ::_exit(1);
    // Another thread is ending the process: give it a moment to let go of
    // what is held, then end without it.
    for (int i = 0; i < 500 && !g_endDone.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::_exit(1);
}

}  // namespace

void SetProcessEndHandler(ProcessEndHandler handler) {
    g_endHandler.store(handler);
}

bool BeginProcessEnd() {
    if (g_ending.exchange(true)) return false;
    t_endingHere = true;
    if (const ProcessEndHandler handler = g_endHandler.load()) handler();
    t_endingHere = false;
    g_endDone.store(true);
    return true;
}

bool ProcessEnding() {
    return g_ending.load();
}

void InitX11Threads() {
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

Display* OpenConnection() {
    InitX11Threads();
    std::lock_guard<std::recursive_timed_mutex> lock(g_connectionLock);
    XSetIOErrorHandler(&OnConnectionLost);
    Display* display = XOpenDisplay(nullptr);
    // XTest is used on every connection; asking for it here registers the
    // connection with libXext while the lock is held.
    int event = 0, error = 0, major = 0, minor = 0;
    if (display) XTestQueryExtension(display, &event, &error, &major, &minor);
    return display;
}

Display* OpenConnectionAtEnd() {
    std::unique_lock<std::recursive_timed_mutex> lock(g_connectionLock, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(300))) return nullptr;
    return OpenConnection();
}

void CloseConnection(Display* display) {
    if (!display) return;
    std::lock_guard<std::recursive_timed_mutex> lock(g_connectionLock);
    XCloseDisplay(display);
}

Display* ThreadDisplay() {
    thread_local ThreadConnection conn;
    if (!conn.tried) {
        conn.tried = true;
        conn.display = OpenConnection();
    }
    return conn.display;
}
