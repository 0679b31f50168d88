#include "engine/click/message_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "platform/clock.h"

namespace {

// Rounds of dispatching at most, so that timers that are always due cannot
// hold a wait.
constexpr int kPumpRounds = 8;
// How often a run of waits too short to sleep in the event loop serves
// events.
constexpr int64_t kShortWaitServiceUs = 10000;
// The end of every wait is slept precisely, without serving events: the
// event loop's timers only keep whole milliseconds.
constexpr int64_t kPreciseTailUs = 2000;

thread_local int64_t t_lastPumpUs = 0;

// A processor woken from a longer sleep takes a while to come back (its
// idle states): waits of 50 ms and more wake this much early and spend the
// rest watching the clock, which costs at most 0.2 % of the wait.
constexpr int kSpinTailMinMs = 50;
constexpr int64_t kSpinTailUs = 100;
constexpr int kSpinLimit = 100000;  // reads of the clock, should it stand still

void SleepToDeadline(int64_t deadline, bool spinTail) {
    if (spinTail) {
        SleepUntilUs(deadline - kSpinTailUs);
        for (int i = 0; i < kSpinLimit && NowUs() < deadline; ++i) {
        }
    }
    SleepUntilUs(deadline);
}

void DeliverPosted() {
    QCoreApplication::sendPostedEvents();
}

}  // namespace

// An event handled here may post another (a hotkey's key press becomes a
// hotkey event): dispatching goes on until a round finds nothing to do.
void PumpPendingMessages() {
    t_lastPumpUs = NowUs();
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    for (int round = 0; round < kPumpRounds; ++round) {
        const bool handled = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        DeliverPosted();
        if (!handled) break;
    }
}

// The thread sleeps in the event loop until shortly before the deadline, so
// events are served as they come and an idle wait costs nothing; the last
// 2 ms are slept to the deadline itself. No wait ends early, none serves
// events after its deadline.
void WaitWithMessages(int ms, const int* stop) {
    const int64_t deadline = NowUs() + int64_t(ms) * 1000;
    const auto stopped = [stop] { return stop != nullptr && *stop != 0; };
    if (stopped()) return;
    // Waits too short for the event loop, one after another, serve events
    // every 10 ms rather than at each one: at a millisecond's interval that
    // would cost more than the clicks.
    if (deadline - NowUs() > kPreciseTailUs || NowUs() - t_lastPumpUs >= kShortWaitServiceUs)
        PumpPendingMessages();
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        if (stopped()) return;
        const int64_t remain = deadline - NowUs();
        if (remain <= 0) return;
        if (remain <= kPreciseTailUs || !dispatcher) {
            SleepToDeadline(deadline, ms >= kSpinTailMinMs);
            return;
        }
        // Whole milliseconds, ending before the tail; at least 1.
        wake.start(int(std::max<int64_t>(1, (remain - kPreciseTailUs) / 1000)));
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        DeliverPosted();
        t_lastPumpUs = NowUs();
        wake.stop();
    }
}
