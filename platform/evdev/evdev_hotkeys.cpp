#include "platform/evdev/evdev_hotkeys.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>

#include "platform/evdev/evdev_devices.h"

namespace {

bool IsButtonCode(unsigned code) {
    return code >= BTN_MISC && code < KEY_OK;
}

constexpr unsigned kModifierBits = HotkeyFlag::Alt | HotkeyFlag::Control | HotkeyFlag::Shift;

}  // namespace

bool EvdevHotkeyFires(unsigned registered, unsigned held, bool otherHeld) {
    const unsigned want = registered & kModifierBits;
    if (registered & HotkeyFlag::WithOtherModifiers) return (held & want) == want;
    return !otherHeld && (held & kModifierBits) == want;
}

EvdevHotkeyService::EvdevHotkeyService(XkbNames keyboard, std::string deviceFolder)
    : names_(std::move(keyboard)), folder_(std::move(deviceFolder)) {}

EvdevHotkeyService::~EvdevHotkeyService() {
    Stop();
}

size_t EvdevHotkeyService::Keyboards() const {
    return devices_ ? devices_->Count() : 0;
}

bool EvdevHotkeyService::Start() {
    if (devices_) return true;
    if (!keymap_) keymap_ = EvdevKeymap::FromNames(names_);
    if (!keymap_) return false;
    EvdevDevices::Callbacks callbacks;
    callbacks.added = [this](int id, int fd, const EvdevDeviceInfo&) {
        auto n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(n.get(), &QSocketNotifier::activated, this, [this, id] { devices_->Drain(id); });
        notifiers_[id] = std::move(n);
    };
    callbacks.removed = [this](int id) {
        auto it = notifiers_.find(id);
        if (it == notifiers_.end()) return;
        it->second->setEnabled(false);
        it->second.release()->deleteLater();
        notifiers_.erase(it);
    };
    callbacks.event = [this](int, const input_event& ev) {
        if (ev.type == EV_KEY && !IsButtonCode(ev.code))
            Press(ev.code, ev.value != 0, ev.value == 2);
    };
    // Keyboards only, and none of ours: a replay's presses stop no replay.
    auto accept = [](const EvdevDeviceInfo& info) { return info.keyboard && !IsOwnDevice(info); };
    devices_ = std::make_unique<EvdevDevices>(folder_, accept, std::move(callbacks));
    if (!devices_->Open()) {
        devices_.reset();
        return false;
    }
    watch_ = std::make_unique<QSocketNotifier>(devices_->WatchFd(), QSocketNotifier::Read);
    connect(watch_.get(), &QSocketNotifier::activated, this, [this] { devices_->ServeFolder(); });
    return true;
}

void EvdevHotkeyService::Stop() {
    watch_.reset();
    if (devices_) devices_->Close();
    devices_.reset();
    notifiers_.clear();
    keymap_.reset();  // what it holds down goes stale while nothing reads
}

bool EvdevHotkeyService::Register(QObject* target, int id, unsigned modifiers, unsigned vk) {
    if (!target || !Start()) return false;
    if (keymap_->EvdevKeyOfVk(vk) == 0) return false;
    Remove(target, &id);
    for (auto [it, end] = byVk_.equal_range(vk); it != end; ++it)
        if (it->second.modifiers == modifiers) return false;
    const bool known = std::any_of(byVk_.begin(), byVk_.end(),
                                   [target](const auto& e) { return e.second.target == target; });
    if (!known) {
        connect(target, &QObject::destroyed, this, [this, target] { TargetDestroyed(target); });
    }
    byVk_.emplace(vk, Entry{target, id, modifiers});
    return true;
}

void EvdevHotkeyService::Remove(QObject* target, const int* id) {
    for (auto it = byVk_.begin(); it != byVk_.end();) {
        if (it->second.target == target && (!id || it->second.id == *id)) {
            it = byVk_.erase(it);
        } else {
            ++it;
        }
    }
}

void EvdevHotkeyService::Unregister(QObject* target, int id) {
    Remove(target, &id);
    if (byVk_.empty()) Stop();
}

void EvdevHotkeyService::TargetDestroyed(QObject* target) {
    Remove(target, nullptr);
    if (byVk_.empty()) Stop();
}

void EvdevHotkeyService::Press(unsigned evdevCode, bool down, bool repeat) {
    if (repeat) return;
    // The modifiers held before the key, as the key's own press sees them.
    const unsigned vk = keymap_->VkOfEvdevKey(evdevCode);
    unsigned held = 0;
    if (keymap_->AltActive()) held |= HotkeyFlag::Alt;
    if (keymap_->ControlActive()) held |= HotkeyFlag::Control;
    if (keymap_->ShiftActive()) held |= HotkeyFlag::Shift;
    const bool other = keymap_->OtherModifiersActive();
    keymap_->Update(evdevCode, down);
    if (!down || vk == 0) return;
    for (auto [it, end] = byVk_.equal_range(vk); it != end; ++it) {
        if (EvdevHotkeyFires(it->second.modifiers, held, other))
            QCoreApplication::postEvent(it->second.target, new HotkeyEvent(it->second.id));
    }
}
