#include "platform/hotkeys.h"

QEvent::Type HotkeyEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
