#include <gtest/gtest.h>

#include <QTest>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/input_seam.h"
#include "platform/x11/x11_hooks.h"
#include "platform/x11/x11_layout.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

// The virtual keys of the test server's keys on real keyboard layouts, set
// with setxkbmap as a user would.

namespace {

// The key codes of the server's keys by XKB name.
std::map<std::string, unsigned> KeycodesByName(Display* d) {
    std::map<std::string, unsigned> out;
    XkbDescPtr xkb = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (!xkb) return out;
    if (XkbGetNames(d, XkbKeyNamesMask, xkb) == Success) {
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
            const char* n = xkb->names->keys[kc].name;
            out.emplace(std::string(n, strnlen(n, XkbKeyNameLength)), unsigned(kc));
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    return out;
}

class KeyLayoutsTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(user_.Ok()); }
    void TearDown() override { XUser::SetLayout("us"); }

    XUser user_;
};

struct LayoutCase {
    const char* layout;
    const char* variant;
    // Keys by place and the virtual key each must be recorded as.
    std::map<std::string, unsigned> vks;
};

// On each layout: every key that types something has a virtual key of its
// own, the key a virtual key is pressed on is the key recorded as it, and
// the keys are the ones the rule gives.
TEST_F(KeyLayoutsTest, EveryKeyHasAVirtualKeyOfItsOwnThatPressesItAgain) {
    const LayoutCase cases[] = {
        {"us",
         "",
         {{"AD01", 0x51},
          {"AC10", 0xBA},
          {"LSGT", 0xE2},
          {"RALT", 0xA5},
          {"RTRN", 0x0D},
          {"KPEN", 0x0D},
          {"SPCE", 0x20}}},
        // Letters and digits as their keysyms say; "ü" and "ö" by their US place;
        // "ß" gives up VK_OEM_MINUS to "-" and takes the place of "-" in turn.
        {"de",
         "",
         {{"AD06", 0x5A},
          {"AB01", 0x59},
          {"AD11", 0xDB},
          {"AC10", 0xBA},
          {"AB10", 0xBD},
          {"AE11", 0xBF},
          {"AE01", 0x31},
          {"RALT", 0xA5}}},
        // Digits on the shifted level; letters moved.
        {"fr",
         "",
         {{"AD01", 0x41},
          {"AC01", 0x51},
          {"AD02", 0x5A},
          {"AC10", 0x4D},
          {"AE01", 0x31},
          {"AE10", 0x30},
          {"AB07", 0xBC},
          {"AB08", 0xBA}}},
        // No Latin letters: every letter key is its US key.
        {"ru",
         "",
         {{"AD10", 0x50},
          {"AC01", 0x41},
          {"AB01", 0x5A},
          {"TLDE", 0xC0},
          {"AB10", 0xBE},
          {"AE05", 0x35}}},
        {"us", "intl", {{"AC11", 0xDE}, {"TLDE", 0xC0}, {"AE06", 0x36}, {"RALT", 0xA5}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + "(" + c.variant + ")");
        ASSERT_TRUE(XUser::SetLayout(c.layout, c.variant));
        KeyLayouts layouts(user_.display());
        const KeyLayout& layout = layouts.Current();
        const std::map<std::string, unsigned> codes = KeycodesByName(user_.display());
        for (const auto& [name, vk] : c.vks) {
            ASSERT_TRUE(codes.count(name)) << name;
            const unsigned kc = codes.at(name);
            EXPECT_EQ(layout.VkOfKeycode(kc), vk) << name;
            EXPECT_EQ(layout.KeycodeOfVk(vk), name == "KPEN" ? codes.at("RTRN") : kc) << name;
        }
        std::map<unsigned, unsigned> owner;
        for (const auto& [name, kc] : codes) {
            const unsigned sym = layout.Level0(kc);
            if (!KeysymIsCharacter(sym)) continue;
            const unsigned vk = layout.VkOfKeycode(kc);
            EXPECT_NE(vk, 0u) << name;
            EXPECT_TRUE(owner.emplace(vk, kc).second)
                << name << " shares 0x" << std::hex << vk << " with key " << std::dec << owner[vk];
            EXPECT_EQ(layout.KeycodeOfVk(vk), kc) << name;
        }
    }
}

// A second group is a layout of its own; the group in force is the server's.
TEST_F(KeyLayoutsTest, GroupsAreLayoutsOfTheirOwn) {
    ASSERT_TRUE(XUser::SetLayout("us,de"));
    const std::map<std::string, unsigned> codes = KeycodesByName(user_.display());
    KeyLayouts layouts(user_.display());
    EXPECT_EQ(layouts.CurrentGroup(), 0);
    EXPECT_EQ(layouts.ForGroup(0).KeycodeOfVk(0x5A), codes.at("AB01"));
    EXPECT_EQ(layouts.ForGroup(1).KeycodeOfVk(0x5A), codes.at("AD06"));
    XkbLockGroup(user_.display(), XkbUseCoreKbd, 1);
    XSync(user_.display(), False);
    EXPECT_EQ(layouts.CurrentGroup(), 1);
    EXPECT_EQ(layouts.Current().VkOfKeycode(codes.at("AD11")), 0xDBu);
    XkbLockGroup(user_.display(), XkbUseCoreKbd, 0);
    XSync(user_.display(), False);
}

// Injection presses the key the layout in force has for a virtual key, at
// once after the layout or the group changes, and a keysym the key map lacks
// on a keycode borrowed for the moment and handed back.
TEST_F(KeyLayoutsTest, InjectionPressesTheKeyOfTheLayoutInForce) {
    InputSeam& input = Input();
    auto pressed = [&](unsigned vk) {
        XObserver observer;
        EXPECT_TRUE(observer.Ok());
        input.KeyDown(vk);
        input.KeyUp(vk);
        EXPECT_TRUE(observer.WaitForCount(2, Timeout::Normal));
        const std::vector<ObservedEvent> seen = observer.Events();
        return seen.empty() ? 0u : seen.front().detail;
    };
    std::map<std::string, unsigned> codes = KeycodesByName(user_.display());
    EXPECT_EQ(pressed(0x5A), codes.at("AB01"));
    EXPECT_EQ(pressed(0xA5), codes.at("RALT"));

    ASSERT_TRUE(XUser::SetLayout("de"));
    EXPECT_EQ(pressed(0x5A), codes.at("AD06"));
    EXPECT_EQ(pressed(0xDB), codes.at("AD11"));
    EXPECT_EQ(pressed(0xA5), codes.at("RALT"));  // AltGr's key, not the left Alt

    ASSERT_TRUE(XUser::SetLayout("us,de"));
    EXPECT_EQ(pressed(0x5A), codes.at("AB01"));
    XkbLockGroup(user_.display(), XkbUseCoreKbd, 1);
    XSync(user_.display(), False);
    EXPECT_EQ(pressed(0x5A), codes.at("AD06"));
    XkbLockGroup(user_.display(), XkbUseCoreKbd, 0);
    XSync(user_.display(), False);

    // VK_F24: no key of the map gives F24.
    ASSERT_TRUE(XUser::SetLayout("us"));
    ASSERT_EQ(user_.KeycodeOf(XK_F24), 0u);
    const unsigned borrowed = pressed(0x87);
    EXPECT_NE(borrowed, 0u);
    EXPECT_TRUE(user_.KeysDown().empty());
    int n = 0;
    KeySym* syms = XGetKeyboardMapping(user_.display(), KeyCode(borrowed), 1, &n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(syms[i], KeySym(NoSymbol)) << "not handed back";
    XFree(syms);
    EXPECT_EQ(pressed(0x87), borrowed);
}

// Capture reads each key with the layout in force: a new key map applies
// from the next round of the hooks (a few milliseconds), another group to the
// very next key.
TEST_F(KeyLayoutsTest, CaptureReadsKeysWithTheLayoutInForce) {
    std::unique_ptr<InputHooks> hooks(CreateX11InputHooks());
    std::vector<uint32_t> downs;
    uint32_t error = 0;
    ASSERT_TRUE(hooks->InstallKeyboardHook(
        [&](const KeyHookEvent& k) {
            if (k.message == KeyMessage::KeyDown) downs.push_back(k.vk);
        },
        &error));
    auto tap = [&](const char* name) {
        const size_t before = downs.size();
        const unsigned kc = user_.KeycodeAt(name);
        user_.KeycodeDown(kc);
        user_.KeycodeUp(kc);
        EXPECT_TRUE(WaitUntil([&] { return downs.size() > before; }, Timeout::Normal)) << name;
    };
    auto setLayout = [&](const char* layout) {
        ASSERT_TRUE(XUser::SetLayout(layout));
        QTest::qWait(50);
    };
    tap("AD06");
    setLayout("de");
    tap("AD06");
    tap("AD11");
    setLayout("us,de");
    tap("AD06");
    XkbLockGroup(user_.display(), XkbUseCoreKbd, 1);
    XSync(user_.display(), False);
    tap("AD06");
    XkbLockGroup(user_.display(), XkbUseCoreKbd, 0);
    XSync(user_.display(), False);
    tap("AD06");
    EXPECT_EQ(downs, (std::vector<uint32_t>{0x59, 0x5A, 0xDB, 0x59, 0x5A, 0x59}));
    hooks->RemoveKeyboardHook();
}

}  // namespace
