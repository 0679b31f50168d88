#include "platform/x11/x11_modifiers.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

ModifierMasks ReadModifierMasks(Display* display) {
    ModifierMasks masks;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return masks;
    masks.read = true;
    masks.control = ControlMask;
    for (int mod = 0; mod < 8; ++mod) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[mod * map->max_keypermod + i];
            if (code == 0) continue;
            const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
            if (sym == XK_Alt_L || sym == XK_Alt_R) masks.alt |= 1u << mod;
            if (sym == XK_Control_L || sym == XK_Control_R) masks.control |= 1u << mod;
            // Shift, Lock and Control are never Num Lock's bit.
            if (sym == XK_Num_Lock && mod > 2) masks.numLock |= 1u << mod;
        }
    }
    XFreeModifiermap(map);
    return masks;
}
