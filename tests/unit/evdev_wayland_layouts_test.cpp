// The evdev and Wayland backends each map keys by the X11 layouts' rules on
// xkbcommon's key maps, in two copies until they become one module: on the
// same key maps both give every key the same virtual key and every virtual
// key the same key.
#include <gtest/gtest.h>

#include "platform/evdev/evdev_keymap.h"
#if VELQUIN_HAVE_WAYLAND
#include "platform/wayland/xkb_key_layout.h"
#endif

namespace {

TEST(EvdevWaylandLayouts, BothBackendsMapEveryKeyAlike) {
#if VELQUIN_HAVE_WAYLAND
    for (const char* layout : {"us", "de", "fr", "ru", "us(intl)"}) {
        SCOPED_TRACE(layout);
        XkbNames names;
        const std::string l = layout;
        names.layout = l.substr(0, l.find('('));
        if (l.find('(') != std::string::npos)
            names.variant = l.substr(l.find('(') + 1, l.size() - l.find('(') - 2);
        auto keymap = EvdevKeymap::FromNames(names);
        ASSERT_TRUE(keymap);
        std::vector<XkbLayoutKey> keys;
        for (const EvdevKeyDesc& d : keymap->Keys(0))
            keys.push_back({d.keycode, d.name, d.level0, d.level1});
        const XkbKeyLayout wayland(keys);
        const EvdevKeyLayout& evdev = keymap->Layout(0);
        for (const EvdevKeyDesc& d : keymap->Keys(0))
            EXPECT_EQ(evdev.VkOfKeycode(d.keycode), wayland.VkOfKeycode(d.keycode)) << d.name;
        for (unsigned vk = 1; vk < 256; ++vk)
            EXPECT_EQ(evdev.KeycodeOfVk(vk), wayland.KeycodeOfVk(vk)) << "vk " << vk;
    }
#else
    GTEST_SKIP() << "the Wayland backend is not built";
#endif
}

}  // namespace
