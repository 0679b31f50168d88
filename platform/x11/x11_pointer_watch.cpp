#include "platform/x11/x11_pointer_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

#include "platform/x11/x11_display.h"

struct X11PointerWatch::State {
    Display* display = nullptr;
    int opcode = 0;
    int stopFd = -1;  // an eventfd written to end the thread
    std::thread thread;
    std::function<void()> onMotion;

    // Reads what has arrived; true when it held pointer motion.
    bool Drain() {
        bool moved = false;
        while (XPending(display) > 0) {
            XEvent ev;
            XNextEvent(display, &ev);
            if (ev.xcookie.type == GenericEvent && ev.xcookie.extension == opcode &&
                ev.xcookie.evtype == XI_RawMotion) {
                moved = true;
            }
        }
        return moved;
    }

    void Run() {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stopFd, POLLIN, 0}};
        for (;;) {
            // Events Xlib has already read from the socket would not wake poll().
            if (Drain()) onMotion();
            fds[0].revents = fds[1].revents = 0;
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents != 0) return;
            if (fds[0].revents & (POLLERR | POLLHUP)) return;  // the server went away
        }
    }
};

X11PointerWatch::X11PointerWatch() = default;

X11PointerWatch::~X11PointerWatch() {
    Stop();
}

bool X11PointerWatch::Start(std::function<void()> onMotion) {
    Stop();
    auto state = std::make_unique<State>();
    state->display = OpenConnection();
    if (!state->display) return false;
    int event = 0, error = 0;
    int major = 2, minor = 0;
    bool ok = XQueryExtension(state->display, "XInputExtension", &state->opcode, &event, &error) &&
              XIQueryVersion(state->display, &major, &minor) == Success && major >= 2;
    if (ok) {
        // On the master pointer: one event per motion, from whichever device.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(state->display, DefaultRootWindow(state->display), &mask, 1);
        XSync(state->display, False);
        state->stopFd = eventfd(0, EFD_CLOEXEC);
        ok = state->stopFd >= 0;
    }
    if (!ok) {
        CloseConnection(state->display);
        return false;
    }
    state->onMotion = std::move(onMotion);
    State* s = state.get();
    state->thread = std::thread([s] { s->Run(); });
    state_ = std::move(state);
    return true;
}

void X11PointerWatch::Stop() {
    if (!state_) return;
    const uint64_t one = 1;
    if (write(state_->stopFd, &one, sizeof one) != sizeof one) {
        // An eventfd write fails only when its counter is full: already told.
    }
    state_->thread.join();
    close(state_->stopFd);
    CloseConnection(state_->display);
    state_.reset();
}
