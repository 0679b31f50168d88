#pragma once

#include <vector>

#include "platform/keys/key_layout.h"

struct xkb_keymap;

// The keys of one layout (group) of an xkbcommon key map, for KeyLayout. Key
// codes are xkbcommon's (evdev's plus 8, as on X); a key with fewer layouts
// wraps round, as xkbcommon's state does.
std::vector<LayoutKeyDesc> XkbKeymapKeys(xkb_keymap* keymap, unsigned layout);
