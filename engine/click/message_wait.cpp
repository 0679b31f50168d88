#include "engine/click/message_wait.h"

#include <QCoreApplication>

#include <algorithm>

#include "platform/clock.h"

void PumpPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Sleeps to an absolute deadline rather than in slices of the interval, so
// that no wait ends early and none ends late by more than a wake-up.
void WaitWithMessages(int ms, const int* stop) {
    const int64_t deadline = NowUs() + int64_t(ms) * 1000;
    const auto stopped = [stop] { return stop != nullptr && *stop != 0; };
    for (;;) {
        if (stopped()) return;
        PumpPendingMessages();
        if (stopped()) return;
        const int64_t now = NowUs();
        if (now >= deadline) return;
        SleepUntilUs(std::min(deadline, now + int64_t(kServiceIntervalMs) * 1000));
    }
}
