#include "tests/support/x_observer.h"

#include <poll.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>

#include "platform/clock.h"
#include "platform/x11/x11_display.h"

// Xlib last: its macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

struct XObserver::Impl {
    XObserver* owner = nullptr;
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};  // the server has begun recording
    bool ended = false;                // the server has sent the end of the recorded data

    static void OnRecorded(XPointer closure, XRecordInterceptData* d) {
        auto* impl = reinterpret_cast<Impl*>(closure);
        if (d->category == XRecordStartOfData) impl->started = true;
        if (d->category == XRecordEndOfData) impl->ended = true;
        if (d->category == XRecordFromServer && d->data_len * 4 >= sizeof(xEvent)) {
            const xEvent* ev = reinterpret_cast<const xEvent*>(d->data);
            int type = ev->u.u.type & 0x7F;
            if (type >= KeyPress && type <= MotionNotify) {
                ObservedEvent e;
                e.type = ObservedEvent::Type(type);
                e.detail = type == MotionNotify ? 0 : ev->u.u.detail;
                e.x = ev->u.keyButtonPointer.rootX;
                e.y = ev->u.keyButtonPointer.rootY;
                e.serverTimeMs = uint32_t(d->server_time);
                e.eventTimeMs = uint32_t(ev->u.keyButtonPointer.time);
                e.receivedUs = NowUs();
                impl->owner->Add(e);
            }
        }
        XRecordFreeData(d);
    }
};

XObserver::XObserver(int keepAliveUs) : impl_(std::make_unique<Impl>()), keepAliveUs_(keepAliveUs) {
    impl_->owner = this;
    InitX11Threads();
    impl_->control = XOpenDisplay(nullptr);
    impl_->data = XOpenDisplay(nullptr);
    if (!impl_->control || !impl_->data) return;
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(impl_->control, &major, &minor)) return;
    XRecordRange* range = XRecordAllocRange();
    if (!range) return;
    range->device_events.first = KeyPress;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    impl_->context = XRecordCreateContext(impl_->control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!impl_->context) return;
    XSync(impl_->control, False);
    if (!XRecordEnableContextAsync(impl_->data, impl_->context, Impl::OnRecorded,
                                   reinterpret_cast<XPointer>(impl_.get()))) {
        return;
    }
    XFlush(impl_->data);
    ok_ = true;
    reader_ = std::thread([this] { Run(); });
    // Everything that happens from the server's start-of-data reply on is
    // recorded; wait for it, so a test's first action is never missed.
    int64_t until = NowUs() + 5000000;
    while (!impl_->started && NowUs() < until) SleepMs(1);
    if (!impl_->started) ok_ = false;
}

XObserver::~XObserver() {
    if (reader_.joinable()) {
        impl_->stop = true;
        reader_.join();
    }
    if (impl_->context) XRecordFreeContext(impl_->control, impl_->context);
    if (impl_->data) XCloseDisplay(impl_->data);
    if (impl_->control) XCloseDisplay(impl_->control);
}

void XObserver::Run() {
    const int fd = ConnectionNumber(impl_->data);
    bool disabling = false;
    int64_t giveUpUs = 0;
    while (!impl_->ended) {
        if (impl_->stop && !disabling) {
            XRecordDisableContext(impl_->control, impl_->context);
            XSync(impl_->control, False);
            disabling = true;
            giveUpUs = NowUs() + 1000000;
        }
        if (disabling && NowUs() > giveUpUs) break;  // the server is gone
        pollfd p{fd, POLLIN, 0};
        const timespec wait{0, long(keepAliveUs_) * 1000};
        ppoll(&p, 1, &wait, nullptr);
        XRecordProcessReplies(impl_->data);
        // The server sends recorded data in batches when it flushes; a round
        // trip of our own makes it flush now.
        if (!disabling) XSync(impl_->control, False);
    }
}

void XObserver::Add(const ObservedEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
}

std::vector<ObservedEvent> XObserver::Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

std::vector<ObservedEvent> XObserver::Clicks() const {
    std::vector<ObservedEvent> out;
    for (const ObservedEvent& e : Events()) {
        if (e.type != ObservedEvent::kMotion) out.push_back(e);
    }
    return out;
}

void XObserver::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

bool XObserver::WaitFor(const std::function<bool(const std::vector<ObservedEvent>&)>& pred,
                        Timeout timeout) {
    return WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex_);
            return pred(events_);
        },
        timeout);
}

bool XObserver::WaitForCount(size_t n, Timeout timeout) {
    return WaitFor([n](const std::vector<ObservedEvent>& ev) { return ev.size() >= n; }, timeout);
}

void XObserver::WaitQuiet(int quietMs, Timeout timeout) {
    size_t seen = Count();
    QElapsedTimer still;
    still.start();
    WaitUntil(
        [&] {
            const size_t now = Count();
            if (now != seen) {
                seen = now;
                still.restart();
                return false;
            }
            return still.elapsed() >= quietMs;
        },
        timeout);
}

size_t XObserver::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}
