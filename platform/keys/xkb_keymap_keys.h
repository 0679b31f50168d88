#pragma once

#include <vector>

#include "platform/keys/key_layout.h"

struct xkb_keymap;
struct xkb_state;

// The keys of one layout (group) of an xkbcommon key map, for KeyLayout. Key
// codes are xkbcommon's (evdev's plus 8, as on X); a key with fewer layouts
// wraps round, as xkbcommon's state does.
std::vector<LayoutKeyDesc> XkbKeymapKeys(xkb_keymap* keymap, unsigned layout);

// The key code of a virtual key in the layout (group) the state has in
// force, from the key lists of XkbKeymapKeys a layout each; a group past the
// lists takes the last. Below 8 (no key) when the layout has none for vk.
unsigned KeycodeOfVkInForce(const std::vector<KeyLayout>& layouts, xkb_state* state, unsigned vk);
