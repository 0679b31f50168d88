#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The keyboard layout of the session for evdev capture and uinput
// injection: xkbcommon compiles the key map, and the virtual keys of its
// keys follow the rules the X11 backend applies to its layouts (a letter,
// digit or US symbol on the first level is that key; any other character key
// is the US key at its place; function keys by their keysym; AltGr is
// VK_RMENU), so a key records and replays alike on every backend.

// One key of a key map: its xkb key code (evdev code + 8), its XKB name and
// the keysyms of its first two levels in one layout.
struct EvdevKeyDesc {
    unsigned keycode = 0;
    std::string name;
    unsigned level0 = 0;
    unsigned level1 = 0;
};

// The virtual keys of one layout (group) of a key map.
class EvdevKeyLayout {
  public:
    EvdevKeyLayout() = default;
    explicit EvdevKeyLayout(const std::vector<EvdevKeyDesc>& keys);

    // The virtual key a press of the key reports when it gives keysym; 0
    // when the key has none.
    unsigned VkOfKey(unsigned keycode, unsigned keysym) const;
    unsigned VkOfKeycode(unsigned keycode) const;
    // The key that produces the virtual key (plain modifiers are their left
    // keys); 0 when the map has none.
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

// Whether a keysym stands for text (a character or a dead key) rather than a
// function; the space bar counts as a function key.
bool EvdevKeysymIsCharacter(unsigned keysym);

// The names xkbcommon compiles a key map from; empty fields take
// xkbcommon's defaults.
struct XkbNames {
    std::string rules;
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;
};

// The session's keyboard names: XKB_DEFAULT_* from the environment where
// set (compositors read the same variables), else the system's keyboard
// configuration (/etc/default/keyboard), else empty (xkbcommon's us).
XkbNames SessionXkbNames();
// Reads XKBLAYOUT= style lines of a keyboard configuration file's text.
XkbNames ParseKeyboardConfig(const std::string& text);

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// A compiled key map with one keyboard state that every keyboard of the
// seat feeds, as a compositor keeps one state for the seat.
class EvdevKeymap {
  public:
    // nullptr when xkbcommon cannot compile the names (an unknown layout).
    static std::unique_ptr<EvdevKeymap> FromNames(const XkbNames& names);
    // From a key map's text (as a Wayland compositor hands it to clients).
    static std::unique_ptr<EvdevKeymap> FromString(const std::string& keymap);
    ~EvdevKeymap();
    EvdevKeymap(const EvdevKeymap&) = delete;
    EvdevKeymap& operator=(const EvdevKeymap&) = delete;

    // Feeds a key transition of an evdev key code to the state.
    void Update(unsigned evdevCode, bool down);
    // The virtual key an evdev key reports in the current state (keypad keys
    // by their Num Lock level while Num Lock is on and Shift is not held).
    unsigned VkOfEvdevKey(unsigned evdevCode) const;
    // Whether the key gives Alt (left or right).
    bool IsAltKey(unsigned evdevCode) const;
    bool AltActive() const;
    bool ControlActive() const;
    // The evdev key code that produces the virtual key on the layout in
    // force; 0 when none does.
    unsigned EvdevKeyOfVk(unsigned vk) const;
    // The layout (group) in force and its virtual keys.
    unsigned CurrentLayout() const;
    const EvdevKeyLayout& Layout(unsigned index) const;
    // The keys of a layout as the key map has them.
    const std::vector<EvdevKeyDesc>& Keys(unsigned index) const;

  private:
    EvdevKeymap(xkb_context* context, xkb_keymap* keymap);
    unsigned KeysymOf(unsigned keycode, unsigned layout, unsigned level) const;

    xkb_context* context_;
    xkb_keymap* keymap_;
    xkb_state* state_;
    std::vector<std::vector<EvdevKeyDesc>> keys_;  // per layout
    std::vector<EvdevKeyLayout> layouts_;
};
