#include "platform/x11/x11_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/keys.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

KeyLayouts::KeyLayouts(Display* display) : display_(display) {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_, &opcode, &xkbEvent_, &error, &major, &minor)) {
        xkbEvent_ = -1;
        return;
    }
    constexpr unsigned kMaps = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display_, XkbUseCoreKbd, kMaps, kMaps);
}

bool KeyLayouts::ServeEvent(const void* xevent) {
    const auto* ev = static_cast<const XEvent*>(xevent);
    if (ev->type == MappingNotify) {
        XMappingEvent mapping = ev->xmapping;
        XRefreshKeyboardMapping(&mapping);
        if (mapping.request == MappingPointer) return false;
        Invalidate();
        return true;
    }
    if (xkbEvent_ < 0 || ev->type != xkbEvent_) return false;
    const auto* xkb = static_cast<const XkbEvent*>(xevent);
    if (xkb->any.xkb_type == XkbMapNotify) {
        XkbMapNotifyEvent map = xkb->map;
        XkbRefreshKeyboardMapping(&map);
    } else if (xkb->any.xkb_type != XkbNewKeyboardNotify) {
        return false;
    }
    Invalidate();
    return true;
}

void KeyLayouts::Invalidate() {
    read_ = false;
    descs_.clear();
    layouts_.clear();
    ++generation_;
}

void KeyLayouts::Read() {
    read_ = true;
    groups_ = 1;
    descs_.assign(1, {});
    XkbDescPtr xkb = XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (xkb && XkbGetNames(display_, XkbKeyNamesMask, xkb) == Success && xkb->names &&
        xkb->names->keys) {
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc)
            groups_ = std::max(groups_, int(XkbKeyNumGroups(xkb, kc)));
        groups_ = std::min(groups_, XkbNumKbdGroups);
        descs_.assign(size_t(groups_), {});
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
            const int n = XkbKeyNumGroups(xkb, kc);
            if (n == 0) continue;
            const char* raw = xkb->names->keys[kc].name;
            const std::string name(raw, strnlen(raw, XkbKeyNameLength));
            for (int g = 0; g < groups_; ++g) {
                // A key with fewer groups wraps round, as the server does.
                const int group = g % n;
                const int width = XkbKeyGroupWidth(xkb, kc, group);
                LayoutKeyDesc d;
                d.keycode = unsigned(kc);
                d.name = name;
                d.level0 = width > 0 ? unsigned(XkbKeySymEntry(xkb, kc, 0, group)) : 0;
                d.level1 = width > 1 ? unsigned(XkbKeySymEntry(xkb, kc, 1, group)) : 0;
                descs_[size_t(g)].push_back(d);
            }
        }
        XkbFreeKeyboard(xkb, 0, True);
        return;
    }
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    // Without XKB: the core map's first group, keys known by evdev's codes.
    int minKc = 0, maxKc = 0, per = 0;
    XDisplayKeycodes(display_, &minKc, &maxKc);
    KeySym* syms = XGetKeyboardMapping(display_, KeyCode(minKc), maxKc - minKc + 1, &per);
    if (!syms) return;
    for (int kc = minKc; kc <= maxKc; ++kc) {
        LayoutKeyDesc d;
        d.keycode = unsigned(kc);
        d.level0 = per > 0 ? unsigned(syms[(kc - minKc) * per]) : 0;
        d.level1 = per > 1 ? unsigned(syms[(kc - minKc) * per + 1]) : 0;
        descs_[0].push_back(d);
    }
    XFree(syms);
}

int KeyLayouts::CurrentGroup() {
    if (!read_) Read();
    if (groups_ <= 1) return 0;
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return 0;
    return state.group;
}

const KeyLayout& KeyLayouts::ForGroup(int group) {
    if (!read_) Read();
    group = group < 0 ? 0 : group % groups_;
    auto it = layouts_.find(group);
    if (it == layouts_.end()) it = layouts_.emplace(group, KeyLayout(descs_[size_t(group)])).first;
    return it->second;
}

KeyLayouts& ThreadKeyLayouts(Display* display) {
    thread_local std::unique_ptr<KeyLayouts> layouts;
    if (!layouts || layouts->display() != display) layouts = std::make_unique<KeyLayouts>(display);
    return *layouts;
}

void ServeThreadMappingChanges(Display* display) {
    KeyLayouts& layouts = ThreadKeyLayouts(display);
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent ev;
        XNextEvent(display, &ev);
        layouts.ServeEvent(&ev);
    }
}

int SelectGroupEvents(Display* display) {
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) return -1;
    if (!XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                               XkbGroupStateMask)) {
        return -1;
    }
    return event;
}

int GroupChangeOf(int xkbEventCode, const void* xevent) {
    const auto* ev = static_cast<const XkbEvent*>(xevent);
    if (xkbEventCode < 0 || ev->type != xkbEventCode) return -1;
    if (ev->any.xkb_type != XkbStateNotify || !(ev->state.changed & XkbGroupStateMask)) return -1;
    return ev->state.group;
}

EventKey X11KeyOfEvent(const NativeKey& key) {
    if (key.scanCode != 0) {
        if (Display* display = ThreadDisplay()) {
            ServeThreadMappingChanges(display);
            // XKB keeps the event's group in bits 13 and 14 of its state.
            const KeyLayout& layout = ThreadKeyLayouts(display).ForGroup((key.modifiers >> 13) & 3);
            const unsigned keysym = key.virtualKey ? key.virtualKey : layout.Level0(key.scanCode);
            if (const unsigned vk = layout.VkOfKey(key.scanCode, keysym))
                return EventKey{vk, KeysymIsExtended(keysym)};
        }
    }
    return KeyOfKeysymEvent(key.virtualKey, key.qtKey, key.keypad);
}
