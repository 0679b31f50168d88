#pragma once

#include <QObject>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/hotkeys.h"

#include "platform/x11/x11_layout.h"

class QSocketNotifier;
typedef struct _XDisplay Display;

// System-wide hotkeys as passive key grabs on the root window, on an X
// connection of their own watched from the user-interface thread. A grabbed
// key goes to this program only, as a registered hotkey does. Presses are
// posted to their targets as HotkeyEvent, so they arrive in whatever event
// loop runs, nested loops and modal dialogs included. Keys are grabbed where
// the layout in force has them, and grabbed anew when the key map or the
// group changes.
class X11HotkeyService : public QObject {
  public:
    // The service of the user-interface thread; nullptr when the display
    // cannot be opened.
    static X11HotkeyService* Instance();
    ~X11HotkeyService() override;

    // HotkeyFlag modifiers. False when this program or another X client holds
    // the combination already. With HotkeyFlag::WithOtherModifiers the
    // combinations with more modifiers held are grabbed as well, as far as
    // no other client holds them.
    bool Register(QObject* target, int id, unsigned flags, unsigned vk);
    void Unregister(QObject* target, int id);

  private:
    struct Entry {
        QObject* target;
        int id;
        unsigned vk;
        unsigned xmods;    // ShiftMask, ControlMask, Mod1Mask
        bool withOthers;   // also fires with other modifiers held
        unsigned keycode;  // 0 when the key map has no key for the virtual key
        bool grabbed;
        std::vector<unsigned> held;  // the modifier sets grabbed for it, xmods first
    };

    explicit X11HotkeyService(Display* display);
    bool Grab(unsigned keycode, unsigned xmods);
    void Ungrab(unsigned keycode, unsigned xmods);
    bool Acquire(Entry& e);
    void Release(Entry& e);
    unsigned OtherModifiers(unsigned xmods) const;
    unsigned KeycodeOf(unsigned vk);
    // A registration of this program holds the key and modifiers already (X
    // would let one client grab the same combination twice).
    bool Collides(const Entry& e) const;
    void RemoveAt(size_t index);
    void ReadEvents();
    void Dispatch(unsigned keycode, unsigned state);
    void MappingChanged();
    void TargetDestroyed(QObject* target);
    unsigned FindNumLockMask() const;

    Display* display_;
    QSocketNotifier* notifier_ = nullptr;
    unsigned numLockMask_ = 0;
    bool detectableRepeat_ = false;
    KeyLayouts layouts_;
    int group_ = 0;
    int xkbEvent_ = -1;
    std::vector<Entry> entries_;
    // Our grabs by key code and modifiers, with the number of entries using each.
    std::map<std::pair<unsigned, unsigned>, int> grabs_;
    std::set<unsigned> down_;  // grabbed keys held down, to drop auto-repeat
};

// The HotkeyService of the X11 backend: registrations go to the service of
// the user-interface thread, opened by the first one.
class X11Hotkeys : public HotkeyService {
  public:
    bool Register(QObject* target, int id, unsigned modifiers, unsigned vk) override;
    void Unregister(QObject* target, int id) override;
};
