#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

bool WaitUntil(const std::function<bool()>& pred, Timeout t) {
    // Real time, whatever clock the code under test is given.
    QDeadlineTimer deadline(TimeoutMs(t), Qt::PreciseTimer);
    for (;;) {
        if (pred()) return true;
        if (deadline.hasExpired()) return pred();
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Short enough for timing-sensitive checks, long enough not to spin.
        QThread::msleep(5);
    }
}
