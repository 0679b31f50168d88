#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <string>

#include "platform/evdev/evdev_keymap.h"
#include "platform/hotkeys.h"

class EvdevDevices;
class QSocketNotifier;

// System-wide hotkeys read from the keyboards' evdev devices, for desktops
// that offer a program no other way to have one. The devices are only read,
// never grabbed: the key goes on to the window that has the focus as well,
// which the programs' windows tell the user (kEvdevHotkeysPassThrough).
// Presses of the replay's own devices fire nothing; auto-repeat fires
// nothing either. Presses are posted to their targets as HotkeyEvent, so
// they arrive in whatever event loop runs, nested loops and modal dialogs
// included. Lives on the user-interface thread; the devices are opened at
// the first registration, keyboards plugged in later included.
class EvdevHotkeyService : public QObject, public HotkeyService {
  public:
    explicit EvdevHotkeyService(XkbNames keyboard, std::string deviceFolder = "/dev/input");
    ~EvdevHotkeyService() override;

    // False when this program holds the combination already, when the
    // layout has no key for the virtual key, or when the device folder
    // cannot be watched. Other programs' hotkeys are not known: the key is
    // not taken from them.
    bool Register(QObject* target, int id, unsigned modifiers, unsigned vk) override;
    void Unregister(QObject* target, int id) override;

    // How many keyboards are being read.
    size_t Keyboards() const;

  private:
    struct Entry {
        QObject* target;
        int id;
        unsigned modifiers;  // HotkeyFlag bits
    };
    bool Start();
    void Stop();
    void Press(unsigned evdevCode, bool down, bool repeat);
    void TargetDestroyed(QObject* target);
    // Every registration of target, or only id's.
    void Remove(QObject* target, const int* id);

    XkbNames names_;
    std::string folder_;
    std::unique_ptr<EvdevKeymap> keymap_;
    std::unique_ptr<EvdevDevices> devices_;
    std::unique_ptr<QSocketNotifier> watch_;
    std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
    std::multimap<unsigned, Entry> byVk_;  // by virtual key
};

// Whether a hotkey registered with HotkeyFlag modifiers fires while the
// modifiers held are held (HotkeyFlag bits; otherHeld: Super or AltGr,
// which the flags do not name).
bool EvdevHotkeyFires(unsigned registered, unsigned held, bool otherHeld);

// The line a program's window shows when its hotkeys come from evdev.
inline constexpr char kEvdevHotkeysPassThrough[] =
    "Hotkeys are read from the keyboard: the key also reaches the window in front.";
