#include "engine/click/message_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>

#include "platform/clock.h"

namespace {

// Rounds of dispatching at most, so that timers that are always due cannot
// hold a wait.
constexpr int kPumpRounds = 8;
// How often a wait shorter than the service interval serves events.
constexpr int64_t kShortWaitServiceUs = 10000;

thread_local int64_t t_lastPumpUs = 0;

}  // namespace

// An event handled here may post another (a hotkey's key press becomes a
// hotkey event): dispatching goes on until a round finds nothing to do.
void PumpPendingMessages() {
    t_lastPumpUs = NowUs();
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    for (int round = 0; round < kPumpRounds; ++round) {
        const bool handled = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        if (!handled) break;
    }
}

// Sleeps to an absolute deadline rather than in slices of the interval, so
// that no wait ends early and none ends late by more than a wake-up.
void WaitWithMessages(int ms, const int* stop) {
    const int64_t deadline = NowUs() + int64_t(ms) * 1000;
    const auto stopped = [stop] { return stop != nullptr && *stop != 0; };
    bool first = true;
    for (;;) {
        if (stopped()) return;
        // Short waits one after another serve events every 10 ms, not at
        // each wait: at a millisecond's interval that would cost more than
        // the clicks.
        if (!first || deadline - NowUs() >= kShortWaitServiceUs ||
            NowUs() - t_lastPumpUs >= kShortWaitServiceUs) {
            PumpPendingMessages();
        }
        first = false;
        if (stopped()) return;
        const int64_t now = NowUs();
        if (now >= deadline) return;
        const int64_t wake = std::min(deadline, now + int64_t(kServiceIntervalMs) * 1000);
        SleepUntilUs(wake);
        // Serving events past the deadline would lengthen the interval; the
        // next wait serves them first thing.
        if (wake == deadline) return;
    }
}
