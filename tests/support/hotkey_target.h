#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <functional>
#include <vector>

#include "platform/hotkeys.h"
#include "tests/support/wait.h"

// The object a test's hotkey service posts its hotkeys to: keeps their ids
// in the order they fired.
class HotkeyTarget : public QObject {
  public:
    std::vector<int> ids;
    bool event(QEvent* e) override {
        if (e->type() == HotkeyEvent::EventType()) {
            ids.push_back(static_cast<HotkeyEvent*>(e)->id());
            return true;
        }
        return QObject::event(e);
    }
};

// Serves the Qt events of this thread until done() holds or the timeout
// passes; returns done().
inline bool ServeUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < TimeoutMs(Timeout::Normal))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}
