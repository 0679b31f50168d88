#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct xkb_keymap;

// The virtual keys of one layout of an xkbcommon key map, by the rules the
// X11 backend's KeyLayout follows (platform/x11/x11_layout.h says them): a
// character key is the virtual key of its letter, digit or US symbol, else
// the US key at its place, a displaced key the place of the key that took its
// own, else a spare code; function keys go by their keysym; AltGr is
// VK_RMENU. Key codes are xkbcommon's (evdev's plus 8, as on X).

// One key of a key map: its key code, its XKB name and the keysyms of its
// first two levels in one layout.
struct XkbLayoutKey {
    unsigned keycode = 0;
    std::string name;
    unsigned level0 = 0;
    unsigned level1 = 0;
};

class XkbKeyLayout {
  public:
    XkbKeyLayout() = default;
    explicit XkbKeyLayout(const std::vector<XkbLayoutKey>& keys);
    // The keys of one layout (group) of a compiled key map.
    XkbKeyLayout(xkb_keymap* keymap, unsigned layout);

    // The virtual key a press of the key reports when it gives keysym; 0 when
    // it has none.
    unsigned VkOfKey(unsigned keycode, unsigned keysym) const;
    unsigned VkOfKeycode(unsigned keycode) const;
    // The key that produces the virtual key (the plain modifiers are their
    // left keys); 0 when the map has none.
    unsigned KeycodeOfVk(unsigned vk) const;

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

// The keysym a virtual key stands for (US layout), and back; 0 when none.
unsigned XkbVkToKeysym(unsigned vk);
unsigned XkbKeysymToVk(unsigned keysym);
// Whether a keysym stands for text rather than a function.
bool XkbKeysymIsCharacter(unsigned keysym);
