#pragma once

#include <QEvent>

#include "platform/virtual_keys.h"

class QObject;

// System-wide hotkeys. A registered key combination, pressed anywhere on the
// desktop, is delivered to its target object on the user-interface thread as
// a HotkeyEvent carrying the registration id, also while a nested event loop
// or a modal dialog runs.

// Registration modifier flags.
namespace HotkeyFlag {
constexpr unsigned Alt = 1;
constexpr unsigned Control = 2;
constexpr unsigned Shift = 4;
// The hotkey also fires while other modifiers are held besides its own (a
// replay holding Shift and Ctrl does not keep Alt+F2 from stopping it).
constexpr unsigned WithOtherModifiers = 0x10000;
}  // namespace HotkeyFlag

// The registration flags of HotkeyMod bits: Shift 1 -> 4, Ctrl 2 -> 2, Alt
// 4 -> 1; the extended bit is not passed.
constexpr unsigned ToHotkeyFlags(unsigned mods) {
    return (mods & HotkeyMod::Shift ? HotkeyFlag::Shift : 0u) |
           (mods & HotkeyMod::Ctrl ? HotkeyFlag::Control : 0u) |
           (mods & HotkeyMod::Alt ? HotkeyFlag::Alt : 0u);
}

class HotkeyEvent : public QEvent {
  public:
    static QEvent::Type EventType();
    explicit HotkeyEvent(int id) : QEvent(EventType()), id_(id) {}
    int id() const { return id_; }

  private:
    int id_;
};

// Registers (target, id) for the virtual key with HotkeyFlag modifiers. False
// when the combination is already taken, by this program or another one.
// Registering an id the target already holds replaces that registration.
bool RegisterHotKey(QObject* target, int id, unsigned modifiers, unsigned vk);

// Removes the registration; unknown ids are ignored.
void UnregisterHotKey(QObject* target, int id);

// What a backend provides for the two calls above. Without one installed
// (SetHotkeyService, at start) every registration fails.
class HotkeyService {
  public:
    virtual ~HotkeyService() = default;
    virtual bool Register(QObject* target, int id, unsigned modifiers, unsigned vk) = 0;
    virtual void Unregister(QObject* target, int id) = 0;
};
void SetHotkeyService(HotkeyService* service);
