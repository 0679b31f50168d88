#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/keys/key_layout.h"

// The keyboard layout of the session for evdev capture and uinput
// injection: xkbcommon compiles the key map, and the virtual keys of its
// keys follow the rules every backend shares (platform/keys/key_layout.h),
// so a key records and replays alike on every backend. Key codes of the
// layouts are xkbcommon's (evdev code + 8).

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
    bool ShiftActive() const;
    // Super or AltGr (the third level) held.
    bool OtherModifiersActive() const;
    // The evdev key code that produces the virtual key on the layout in
    // force; 0 when none does.
    unsigned EvdevKeyOfVk(unsigned vk) const;
    // The layout (group) in force and its virtual keys.
    unsigned CurrentLayout() const;
    const KeyLayout& Layout(unsigned index) const;
    // The keys of a layout as the key map has them.
    const std::vector<LayoutKeyDesc>& Keys(unsigned index) const;

  private:
    EvdevKeymap(xkb_context* context, xkb_keymap* keymap);

    xkb_context* context_;
    xkb_keymap* keymap_;
    xkb_state* state_;
    std::vector<std::vector<LayoutKeyDesc>> keys_;  // per layout
    std::vector<KeyLayout> layouts_;
};
