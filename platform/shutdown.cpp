#include "platform/shutdown.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusInterface>
#include <QDBusMessage>

#include <mutex>
#include <utility>

namespace {

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

ShutdownHandler& Handler() {
    static ShutdownHandler handler;
    return handler;
}

// logind's PowerOff on the system bus. interactive = false: polkit answers at
// once instead of prompting, so a user without the right gets a refusal.
bool Refused(QString* reason, const QDBusError& error, const char* fallback) {
    if (reason) *reason = error.isValid() ? error.message() : QString::fromLatin1(fallback);
    return false;
}

bool PowerOffThroughLogind(QString* reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return Refused(reason, bus.lastError(), "The system bus is not available");
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", bus);
    if (!manager.isValid())
        return Refused(reason, manager.lastError(), "The login manager (logind) is not available");
    const QDBusMessage reply = manager.call("PowerOff", false);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    if (reason) {
        *reason = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        if (reason->isEmpty()) *reason = QStringLiteral("The login manager did not answer");
    }
    return false;
}

}  // namespace

bool ShutDownComputer(QString* reason) {
    ShutdownHandler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = Handler();
    }
    if (handler) return handler(reason);
    return PowerOffThroughLogind(reason);
}

ShutdownHandler SetShutdownHandler(ShutdownHandler handler) {
    std::lock_guard<std::mutex> guard(HandlerLock());
    return std::exchange(Handler(), std::move(handler));
}
