#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// What a keyboard layout makes of each key, for capture, injection, hotkeys
// and the hot-key control alike, on every backend: each fills the key list
// from its own key map (X11 from XKB, evdev and Wayland from xkbcommon).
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
