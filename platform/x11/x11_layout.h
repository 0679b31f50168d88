#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/keys.h"

typedef struct _XDisplay Display;

// What the keyboard layout in force makes of each key, for capture,
// injection, hotkeys and the hot-key control alike.
//
// A key whose first level gives a character is recorded as the virtual key
// of that character where it has one: a Latin letter, a digit (on the first
// or the shifted level, as the French layout has them) or one of the US
// keyboard's unshifted symbols. Any other such key is recorded as the key of
// the US keyboard at the same place (its XKB key name, AD11 for the key right
// of P). A virtual key taken already goes to no second key: the displaced key
// takes the US key of the place of the key that took its own, else a code
// Windows leaves to OEM keys, so that no two keys share one and every key
// replays on itself. Function keys (modifiers, F-keys, navigation, keypad)
// report the virtual key of their keysym; ISO_Level3_Shift (AltGr) is
// VK_RMENU.

// One key of a key map: its key code, its XKB name (empty when unknown), and
// the keysyms of its first two levels in one group.
struct LayoutKeyDesc {
    unsigned keycode = 0;
    std::string name;
    unsigned level0 = 0;
    unsigned level1 = 0;
};

// The virtual keys of one group of a key map.
class KeyLayout {
  public:
    KeyLayout() = default;
    explicit KeyLayout(const std::vector<LayoutKeyDesc>& keys);

    // The virtual key a press of the key reports when it gives keysym (the
    // keysym in the current state: it tells the keypad's two levels apart);
    // 0 when the key has none.
    unsigned VkOfKey(unsigned keycode, unsigned keysym) const;
    // The virtual key of the key's first level, as the hot-key control and
    // hotkeys see the key.
    unsigned VkOfKeycode(unsigned keycode) const;

    // The key that produces the virtual key: the key recorded as it, else one
    // whose first two levels hold the virtual key's keysym, else the key at
    // the US place of the virtual key; the plain modifiers (10/11/12) are
    // their left keys. 0 when the map has none.
    unsigned KeycodeOfVk(unsigned vk) const;

    // The keysyms of a key's first two levels (0 when unknown).
    unsigned Level0(unsigned keycode) const;
    unsigned Level1(unsigned keycode) const;

  private:
    struct Key {
        std::string name;
        unsigned level0 = 0;
        unsigned level1 = 0;
    };
    std::unordered_map<unsigned, Key> keys_;
    std::unordered_map<unsigned, unsigned> assigned_;   // key code -> virtual key
    std::unordered_map<unsigned, unsigned> keyOfVk_;    // virtual key -> key code
    std::unordered_map<unsigned, unsigned> placeOfVk_;  // virtual key -> key code at its US place
};

// Whether a keysym stands for text (a character or a dead key) rather than a
// function; the space bar counts as a function key.
bool KeysymIsCharacter(unsigned keysym);

// The layouts of one X connection, read from the server when first asked and
// again after a mapping change. Use from the connection's thread.
class KeyLayouts {
  public:
    // Asks the server to tell the connection of new key maps (XKB's map and
    // keyboard notifications: the core MappingNotify only reaches clients
    // that read the core key map).
    explicit KeyLayouts(Display* display);
    Display* display() const { return display_; }

    // Serves an event the connection read: true when it told of a new key
    // map, which is then read again when next asked for.
    bool ServeEvent(const void* xevent);
    // Forgets what was read: the key map changed.
    void Invalidate();
    // The group in force (0 when the map has one group; otherwise asked of
    // the server, which has handled every request sent before).
    int CurrentGroup();
    const KeyLayout& ForGroup(int group);
    const KeyLayout& Current() { return ForGroup(CurrentGroup()); }
    // Counts mapping changes, so that what a caller derived can be refreshed.
    uint64_t Generation() const { return generation_; }

  private:
    void Read();

    Display* display_;
    int xkbEvent_ = -1;
    bool read_ = false;
    int groups_ = 1;
    std::vector<std::vector<LayoutKeyDesc>> descs_;  // per group
    std::unordered_map<int, KeyLayout> layouts_;
    uint64_t generation_ = 0;
};

// The layouts of the calling thread's own connection (ThreadDisplay), whose
// mapping changes are served by ServeThreadMappingChanges.
KeyLayouts& ThreadKeyLayouts(Display* display);
// Reads what the server sent this thread's connection and forgets the
// layouts when the key map changed.
void ServeThreadMappingChanges(Display* display);

// Asks the server to tell the connection of group changes (XKB state
// notifications). Returns XKB's event code, which GroupChangeOf takes, or
// -1 without XKB.
int SelectGroupEvents(Display* display);
// The new group when the event is such a notification of a group change,
// else -1.
int GroupChangeOf(int xkbEventCode, const void* xevent);

// The key of a Qt key event on the xcb platform (the EventKeyReader of the
// X11 backend): by its key code on the layout of the event's group, so that
// keys of any layout name the US key they stand for; by its keysym when the
// event has no key code.
EventKey X11KeyOfEvent(const NativeKey& key);
