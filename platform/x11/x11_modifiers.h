#pragma once

// Which modifier bits of X key and button events stand for Alt, Control and
// Num Lock, read from the server's current modifier map (they may move when
// the key map changes).
typedef struct _XDisplay Display;

struct ModifierMasks {
    bool read = false;     // the map could be read; all below are 0 otherwise
    unsigned alt = 0;      // rows holding Alt_L or Alt_R
    unsigned control = 0;  // ControlMask and rows holding Control_L or Control_R
    unsigned numLock = 0;  // the Mod1..Mod5 row holding Num_Lock
};

ModifierMasks ReadModifierMasks(Display* display);
