#include "platform/shutdown.h"

#include <QDBusConnection>
#include <QDBusInterface>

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
bool PowerOffThroughLogind() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", bus);
    if (!manager.isValid()) return false;
    const QDBusMessage reply = manager.call("PowerOff", false);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool ShutDownComputer() {
    ShutdownHandler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = Handler();
    }
    if (handler) return handler();
    return PowerOffThroughLogind();
}

ShutdownHandler SetShutdownHandler(ShutdownHandler handler) {
    std::lock_guard<std::mutex> guard(HandlerLock());
    return std::exchange(Handler(), std::move(handler));
}
