#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/wait.h"

// Watches what reaches the X display: every device event of every client
// (pointer motion, button presses and releases, key presses and releases),
// injected ones included, through an XRecord context on connections of its
// own, read on a thread of its own.
//
// Each event carries the X server's own time stamp (milliseconds), so gaps
// between events are exact to the millisecond however late the server
// delivers the recorded data; delivery is kept prompt by a round trip every
// 2 ms on the control connection, so WaitFor sees events within a few ms.
//
// Usage:
//     XObserver observer;              // recording starts here
//     ASSERT_TRUE(observer.Ok());
//     ...inject...
//     ASSERT_TRUE(observer.WaitForCount(6, Timeout::Normal));
//     for (const ObservedEvent& e : observer.Events()) ...
// Buttons are reported by number as the device sent them (1 left, 2 middle,
// 3 right, 4/5 wheel); keys by keycode; x and y are root coordinates.
struct ObservedEvent {
    enum Type : int {
        kKeyPress = 2,
        kKeyRelease = 3,
        kButtonPress = 4,
        kButtonRelease = 5,
        kMotion = 6,
    };
    Type type = kMotion;
    unsigned detail = 0;  // button number or keycode; 0 for motion
    int x = 0;            // root position
    int y = 0;
    uint32_t serverTimeMs = 0;  // when the server handed the event to the recording
    uint32_t eventTimeMs = 0;   // the event's own time field: when the input happened
    int64_t receivedUs = 0;     // NowUs when this process read it

    bool IsButton() const { return type == kButtonPress || type == kButtonRelease; }
    bool IsKey() const { return type == kKeyPress || type == kKeyRelease; }
};

class XObserver {
  public:
    // keepAliveUs: the period of the round trips that keep delivery prompt;
    // a benchmark that times events by their arrival asks for a short one.
    explicit XObserver(int keepAliveUs = 2000);
    ~XObserver();
    XObserver(const XObserver&) = delete;
    XObserver& operator=(const XObserver&) = delete;

    // False when the display, the RECORD extension or the context is missing.
    bool Ok() const { return ok_; }

    // Every event observed so far, in server order.
    std::vector<ObservedEvent> Events() const;
    // The events other than motion (buttons and keys).
    std::vector<ObservedEvent> Clicks() const;
    void Clear();

    // Waits until pred holds for the events seen so far.
    bool WaitFor(const std::function<bool(const std::vector<ObservedEvent>&)>& pred,
                 Timeout timeout);
    // Waits until at least n events have been seen.
    bool WaitForCount(size_t n, Timeout timeout);
    // Waits until no new event arrived for quietMs (at most the timeout).
    void WaitQuiet(int quietMs, Timeout timeout);

  private:
    struct Impl;
    void Run();
    void Add(const ObservedEvent& e);
    size_t Count() const;

    std::unique_ptr<Impl> impl_;
    int keepAliveUs_;
    bool ok_ = false;
    mutable std::mutex mutex_;
    std::vector<ObservedEvent> events_;
    std::thread reader_;
};
