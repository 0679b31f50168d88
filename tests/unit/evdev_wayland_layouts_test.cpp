// The evdev backend compiles the session's key map from its names; the
// Wayland backend gets the compositor's key map as text. On the same layouts
// both give every key the same virtual key and every virtual key the same key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <xkbcommon/xkbcommon.h>

#include "platform/evdev/evdev_keymap.h"
#include "platform/keys/key_layout.h"
#include "platform/keys/xkb_keymap_keys.h"

namespace {

// The key map of the names as a compositor hands it to a client: compiled,
// written out as text and compiled again from that text.
KeyLayout LayoutThroughText(const XkbNames& names) {
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names rmlvo{nullptr, nullptr, names.layout.c_str(),
                               names.variant.empty() ? nullptr : names.variant.c_str(), nullptr};
    xkb_keymap* compiled = xkb_keymap_new_from_names(ctx, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = compiled ? xkb_keymap_get_as_string(compiled, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    xkb_keymap* sent = text ? xkb_keymap_new_from_string(ctx, text, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS)
                            : nullptr;
    KeyLayout layout = sent ? KeyLayout(XkbKeymapKeys(sent, 0)) : KeyLayout();
    xkb_keymap_unref(sent);
    free(text);
    xkb_keymap_unref(compiled);
    xkb_context_unref(ctx);
    return layout;
}

TEST(EvdevWaylandLayouts, BothBackendsMapEveryKeyAlike) {
    for (const char* layout : {"us", "de", "fr", "ru", "us(intl)"}) {
        SCOPED_TRACE(layout);
        XkbNames names;
        const std::string l = layout;
        names.layout = l.substr(0, l.find('('));
        if (l.find('(') != std::string::npos)
            names.variant = l.substr(l.find('(') + 1, l.size() - l.find('(') - 2);
        auto keymap = EvdevKeymap::FromNames(names);
        ASSERT_TRUE(keymap);
        const KeyLayout wayland = LayoutThroughText(names);
        const KeyLayout& evdev = keymap->Layout(0);
        for (const LayoutKeyDesc& d : keymap->Keys(0))
            EXPECT_EQ(evdev.VkOfKeycode(d.keycode), wayland.VkOfKeycode(d.keycode)) << d.name;
        for (unsigned vk = 1; vk < 256; ++vk)
            EXPECT_EQ(evdev.KeycodeOfVk(vk), wayland.KeycodeOfVk(vk)) << "vk " << vk;
    }
}

}  // namespace
