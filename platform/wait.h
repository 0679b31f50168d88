#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// Waits that cost nothing while nothing happens. A waiting thread sleeps
// until its deadline or until someone wakes it: whoever changes what a wait
// is waiting for calls WakeWaits afterwards (a WakingFlag does so on every
// store), and every wait under way looks at its condition again. Deadlines
// are microseconds of NowUs, so the waits follow the clock seam
// (platform/clock.h): on a test's clock they end on its time line.
//
//     // player thread: sleep until the deadline, Stop or a pause
//     SleepUntil(deadlineUs, [&] { return flags.Stop || flags.Paused; });
//     // user-interface thread: serve events meanwhile
//     WaitWithEvents(NowUs() + 100000, [&] { return flags.Stop != 0; });
//     // anywhere: make the change, then wake
//     flags.Stop = 1;  // a WakingFlag: wakes by itself

// A deadline that never comes: the wait ends only by its condition.
inline constexpr int64_t kNoDeadline = INT64_MAX;

// Wakes every wait under way in the process, on any thread: sleeping
// threads and event-loop waits alike. Cheap when nobody waits.
void WakeWaits();

// Wakes only the sleeping threads (SleepUntil, SleepUntilWoken), not the
// event-loop waits: for news that only a worker thread waits for, such as
// pointer motion during a replay, so the user-interface thread sleeps on.
void WakeSleepingThreads();

// Sleeps the calling thread until deadlineUs or until done() holds; done is
// looked at first and again after every wake. True when done() held.
bool SleepUntil(int64_t deadlineUs, const std::function<bool()>& done);

// The same on a thread running a Qt event loop: its events (timers, sockets,
// hotkeys, painting, queued calls) are served while it waits, and between
// them the thread sleeps. The deadline is kept to the microsecond: the last
// 2 ms are slept without serving events (the event loop's timers keep whole
// milliseconds and may fire one late). A wait under 16 ms runs no event
// loop: it serves what is pending only when the thread's last wait to serve
// events did so 10 ms ago or more, then sleeps to its deadline, so that a
// run of such waits (a click every millisecond, or every 10) serves the
// events about every 10 ms and costs little more than its sleeps. An event handler that changes
// what done reads wakes the wait like any other thread does.
bool WaitWithEvents(int64_t deadlineUs, const std::function<bool()>& done);

// The same for a deadline that is only a time to look again at something no
// wake tells of (a key state, say), not one anything must happen on: the
// wait may end up to kServeEventsLateUs after it, and wakes once where
// WaitWithEvents' exact end costs a second wake.
bool ServeEventsUntil(int64_t deadlineUs, const std::function<bool()>& done);
inline constexpr int64_t kServeEventsLateUs = 2000;

// For loops that look at several things between sleeps: read WakeCount()
// before looking, then SleepUntilWoken(deadline, count) sleeps unless a
// wake came after the read (so none is lost), and returns at the deadline,
// at a wake, or now and then for no reason; the caller looks again.
uint32_t WakeCount();
void SleepUntilWoken(int64_t deadlineUs, uint32_t count);

// An int flag whose every store wakes the waits. It is a std::atomic<int>,
// so it reads as one and can be handed to code that only reads one; stores
// through store, = and exchange wake (the other read-modify-writes do not).
class WakingFlag : public std::atomic<int> {
  public:
    constexpr WakingFlag(int value = 0) noexcept : std::atomic<int>(value) {}

    void store(int value, std::memory_order order = std::memory_order_seq_cst) noexcept {
        std::atomic<int>::store(value, order);
        WakeWaits();
    }
    int operator=(int value) noexcept {
        store(value);
        return value;
    }
    int exchange(int value, std::memory_order order = std::memory_order_seq_cst) noexcept {
        int old = std::atomic<int>::exchange(value, order);
        WakeWaits();
        return old;
    }
};

// The word sleeping threads wait on and the futex calls on it, for clocks
// that implement SleepUntilWoken (platform/clock.h).
const std::atomic<uint32_t>& WakeWord();
// Sleeps while word holds seen, at most until the system's monotonic clock
// reaches deadlineUs (MonotonicUs; kNoDeadline: no limit). May end early.
void WaitOnWord(const std::atomic<uint32_t>& word, uint32_t seen, int64_t deadlineUs);
