#pragma once

#include "platform/keys.h"
#include "platform/keys/keysyms.h"

// The key of a Qt key event on the xcb platform known only by its keysym
// (its native virtual key; for a synthesised event, its Qt key).
EventKey KeyOfKeysymEvent(unsigned nativeKey, int qtKey, bool keypad);
