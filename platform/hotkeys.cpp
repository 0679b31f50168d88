#include "platform/hotkeys.h"

#include <atomic>

namespace {
std::atomic<HotkeyService*> g_service{nullptr};
}  // namespace

QEvent::Type HotkeyEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void SetHotkeyService(HotkeyService* service) {
    g_service.store(service, std::memory_order_release);
}

bool RegisterHotKey(QObject* target, int id, unsigned modifiers, unsigned vk) {
    HotkeyService* service = g_service.load(std::memory_order_acquire);
    return service && service->Register(target, id, modifiers, vk);
}

void UnregisterHotKey(QObject* target, int id) {
    if (HotkeyService* service = g_service.load(std::memory_order_acquire))
        service->Unregister(target, id);
}
