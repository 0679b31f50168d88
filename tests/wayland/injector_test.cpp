// The Wayland injector on a headless sway, watched by the tests' observer
// client: what it sends arrives as a user's input would, at the same points
// and as the same characters, and nothing it pressed stays down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "platform/keys/key_layout.h"
#include "platform/keys/xkb_keymap_keys.h"
#include "platform/virtual_keys.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_release_check.h"
#include "tests/support/wayland_session.h"
#include "tests/support/wayland_typing.h"

namespace {

// Begin's skip or failure ends the test.
#define BEGIN(...)                                   \
    do {                                             \
        ASSERT_NO_FATAL_FAILURE(Begin(__VA_ARGS__)); \
        if (IsSkipped()) return;                     \
    } while (0)

constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
constexpr uint32_t kBtnMiddle = 0x112;

// One sway, its observer, and the keyboard a user would have: a first
// virtual keyboard on the given layout, so the seat has a keymap of that
// layout for the injector under test to take.
class WaylandInjection : public ::testing::Test {
  protected:
    void Begin(const std::vector<std::string>& modes, const std::string& layout) {
        std::string reason;
        if (!sway_.Start(modes, &reason)) GTEST_SKIP() << "no headless sway here: " << reason;
        std::string error;
        userKeyboard_ = WaylandInjector::Connect(sway_.Display().c_str(), layout, &error);
        ASSERT_TRUE(userKeyboard_) << error;
        ASSERT_FALSE(userKeyboard_->KeymapFromSeat());
        ASSERT_TRUE(observer_.Start(sway_.Display(), &error)) << error;
        // A key of the user's keyboard makes it the seat's keyboard.
        ASSERT_TRUE(userKeyboard_->Key(Vk::LControl, true));
        ASSERT_TRUE(userKeyboard_->Key(Vk::LControl, false));
        ASSERT_TRUE(userKeyboard_->Sync());
        ASSERT_TRUE(
            observer_.WaitFor([](const auto& ev) { return ev.size() >= 2; }, Timeout::Normal));
        observer_.Clear();
        injector_ = WaylandInjector::Connect(sway_.Display().c_str(), "", &error);
        ASSERT_TRUE(injector_) << error;
    }

    bool WaitForCount(WaylandObservedEvent::Kind kind, size_t n) {
        return observer_.WaitFor(
            [&](const std::vector<WaylandObservedEvent>& events) {
                return Count(events, kind) >= n;
            },
            Timeout::Normal);
    }
    static size_t Count(const std::vector<WaylandObservedEvent>& events,
                        WaylandObservedEvent::Kind kind) {
        size_t n = 0;
        for (const WaylandObservedEvent& e : events) n += e.kind == kind;
        return n;
    }

    HeadlessSway sway_;
    std::unique_ptr<WaylandInjector> userKeyboard_;
    WaylandObserver observer_;
    std::unique_ptr<WaylandInjector> injector_;
};

TEST_F(WaylandInjection, ClicksLandAtTheirPointsAcrossOutputsOfTwoScales) {
    // The second output has scale 2: its 1600x1200 pixels are 800x600 of the
    // layout, to the right of the first.
    BEGIN({"1280x800", "1600x1200@2"}, "us");
    const WaylandScreen screen = injector_->Screen();
    ASSERT_EQ(screen.outputs.size(), 2u);
    EXPECT_EQ(screen.bounds, QRect(0, 0, 2080, 800));
    EXPECT_EQ(screen.outputs[0].logical, QRect(0, 0, 1280, 800));
    EXPECT_EQ(screen.outputs[1].logical, QRect(1280, 0, 800, 600));
    EXPECT_EQ(screen.outputs[1].scale, 2);

    struct Click {
        int x, y;
        WaylandButton button;
        uint32_t code;
    };
    const Click clicks[] = {
        {5, 7, WaylandButton::Left, kBtnLeft},
        {640, 400, WaylandButton::Right, kBtnRight},
        {1279, 799, WaylandButton::Middle, kBtnMiddle},
        {1280, 0, WaylandButton::Left, kBtnLeft},
        {1700, 333, WaylandButton::Left, kBtnLeft},
        {2079, 599, WaylandButton::Right, kBtnRight},
    };
    for (const Click& c : clicks) {
        injector_->MoveTo(c.x, c.y);
        injector_->Button(c.button, true);
        injector_->Button(c.button, false);
    }
    injector_->Flush();
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Button, 2 * std::size(clicks)));
    std::vector<WaylandObservedEvent> buttons;
    for (const WaylandObservedEvent& e : observer_.Events())
        if (e.kind == WaylandObservedEvent::Kind::Button) buttons.push_back(e);
    for (size_t i = 0; i < std::size(clicks); ++i) {
        for (int half = 0; half < 2; ++half) {
            const WaylandObservedEvent& e = buttons[2 * i + size_t(half)];
            EXPECT_EQ(e.x, clicks[i].x) << "click " << i;
            EXPECT_EQ(e.y, clicks[i].y) << "click " << i;
            EXPECT_EQ(e.code, clicks[i].code) << "click " << i;
            EXPECT_EQ(e.pressed, half == 0) << "click " << i;
        }
    }

    // The layout changes under a running injector: the second output at scale
    // 1 is 1600x1200 of the layout, and points are placed on the new layout.
    ASSERT_EQ(sway_.Message({"output", "HEADLESS-2", "scale", "1"}), 0);
    ASSERT_TRUE(injector_->Sync());
    EXPECT_EQ(injector_->Screen().bounds, QRect(0, 0, 2880, 1200));
    observer_.Clear();
    injector_->MoveTo(2500, 1100);
    injector_->Flush();
    // The observer's surface takes the output's new size in its own time.
    ASSERT_TRUE(observer_.WaitFor(
        [](const std::vector<WaylandObservedEvent>& events) {
            for (const WaylandObservedEvent& e : events)
                if (e.kind == WaylandObservedEvent::Kind::Motion && e.x == 2500 && e.y == 1100)
                    return true;
            return false;
        },
        Timeout::Normal));
    injector_->Button(WaylandButton::Left, true);
    injector_->Button(WaylandButton::Left, false);
    injector_->Flush();
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Button, 2));
    for (const WaylandObservedEvent& e : observer_.Events()) {
        if (e.kind != WaylandObservedEvent::Kind::Button) continue;
        EXPECT_EQ(e.x, 2500);
        EXPECT_EQ(e.y, 1100);
    }

    // A point beyond the layout ends on its edge; the wheel plays whole
    // notches, a quarter notch waiting for the next three.
    observer_.Clear();
    injector_->MoveTo(5000, -40);
    injector_->Wheel(120);
    injector_->Wheel(-240);
    for (int i = 0; i < 4; ++i) injector_->Wheel(30);
    injector_->Flush();
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Wheel, 3));
    std::vector<int> notches;
    for (const WaylandObservedEvent& e : observer_.Events()) {
        if (e.kind == WaylandObservedEvent::Kind::Wheel) {
            notches.push_back(e.notches);
            EXPECT_EQ(e.x, 2879);
            EXPECT_EQ(e.y, 0);
        }
    }
    EXPECT_EQ(notches, (std::vector<int>{-1, 2, -1}));
}

class WaylandTyping : public WaylandInjection, public ::testing::WithParamInterface<Typing> {};

TEST_P(WaylandTyping, VirtualKeysTypeWhatTheLayoutGivesThem) {
    const Typing& t = GetParam();
    BEGIN({"1280x800"}, t.layout);
    EXPECT_TRUE(injector_->KeymapFromSeat()) << "the seat's keymap was not taken";
    for (const auto& [vk, down] : t.keys) ASSERT_TRUE(injector_->Key(vk, down)) << vk;
    injector_->Flush();
    const std::string want = t.text;
    observer_.WaitFor(
        [&](const auto&) {
            return observer_.Typed().size() >= want.size() && observer_.HeldKeys() == 0;
        },
        Timeout::Normal);
    EXPECT_EQ(observer_.Typed(), want);
    EXPECT_EQ(observer_.HeldKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WaylandTyping,
    ::testing::Values(
        // us: Shift+2 is "@", the minus key's Shift "_".
        Typing{"us",
               Join({Tap({Vk::LShift}, 'H'), Tap({}, 'I'), Tap({Vk::LShift}, '2'),
                     Tap({Vk::LShift}, 0xBD), Tap({}, 0xDB), Tap({}, 0xBA)}),
               "Hi@_[;"},
        // de: letters by their own names (Z is the key right of T), "ß" on
        // the US "-" key is VK_OEM_2 by the collision rule, AltGr+Q "@",
        // AltGr+E "€", AltGr+7 "{", Shift+2 '"'.
        Typing{
            "de",
            Join({Tap({Vk::LShift}, 'Z'), Tap({}, 'Y'), Tap({Vk::RAlt}, 'Q'), Tap({Vk::RAlt}, 'E'),
                  Tap({Vk::RAlt}, '7'), Tap({Vk::LShift}, '2'), Tap({}, 0xBF)}),
            "Zy@\xE2\x82\xAC{\"\xC3\x9F"}),
    [](const ::testing::TestParamInfo<Typing>& p) { return std::string(p.param.layout); });

// Every character of a text through the keymap's own keys and levels, as a
// person types it: the key's virtual key by the layout rules, with Shift
// and AltGr for the levels above the first.
std::vector<std::pair<unsigned, bool>> TypeText(const std::string& keymapText,
                                                const std::u32string& text) {
    std::vector<std::pair<unsigned, bool>> out;
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* map = xkb_keymap_new_from_string(ctx, keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
    const KeyLayout layout(XkbKeymapKeys(map, 0));
    for (char32_t c : text) {
        bool found = false;
        for (xkb_keycode_t kc = xkb_keymap_min_keycode(map);
             kc <= xkb_keymap_max_keycode(map) && !found; ++kc) {
            // Levels 1..4 of the usual types: plain, Shift, AltGr, both.
            for (xkb_level_index_t level = 0; level < 4 && !found; ++level) {
                if (level >= xkb_keymap_num_levels_for_key(map, kc, 0)) break;
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(map, kc, 0, level, &syms) != 1) continue;
                if (xkb_keysym_to_utf32(syms[0]) != uint32_t(c)) continue;
                const unsigned vk = layout.VkOfKeycode(kc);
                if (vk == 0) continue;
                std::vector<unsigned> held;
                if (level & 1) held.push_back(Vk::LShift);
                if (level & 2) held.push_back(Vk::RAlt);
                for (unsigned m : held) out.push_back({m, true});
                out.push_back({vk, true});
                out.push_back({vk, false});
                for (unsigned m : held) out.push_back({m, false});
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no key types U+" << std::hex << uint32_t(c);
    }
    xkb_keymap_unref(map);
    xkb_context_unref(ctx);
    return out;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        char buf[8] = {};
        xkb_keysym_to_utf8(xkb_utf32_to_keysym(uint32_t(c)), buf, sizeof buf);
        out += buf;
    }
    return out;
}

struct Text {
    const char* name;
    const char* layout;
    std::u32string text;
};

class WaylandText : public WaylandInjection, public ::testing::WithParamInterface<Text> {};

TEST_P(WaylandText, TextTypedOnTheLayoutArrivesWhole) {
    const Text& t = GetParam();
    BEGIN({"1280x800"}, t.layout);
    for (const auto& [vk, down] : TypeText(injector_->KeymapText(), t.text))
        ASSERT_TRUE(injector_->Key(vk, down));
    injector_->Flush();
    const std::string want = Utf8(t.text);
    observer_.WaitFor(
        [&](const auto&) {
            return observer_.Typed().size() >= want.size() && observer_.HeldKeys() == 0;
        },
        Timeout::Normal);
    EXPECT_EQ(observer_.Typed(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WaylandText,
    ::testing::Values(Text{"us", "us", U"Hello, World! ~`@#$%^&*()_+{}|:\"<>?"},
                      Text{"de", "de", U"Grüße, Öl & Maß: 10€ @{[]}\\|~ <>"},
                      Text{"fr", "fr", U"ça, là-bas: 1234567890 € #{[|`\\^@]}"},
                      Text{"ru", "ru", U"Съешь же ещё этих мягких булок, да выпей чаю."},
                      Text{"us_intl", "us(intl)", U"Año ¡¿ äåé ©® ß"}),
    [](const ::testing::TestParamInfo<Text>& p) { return std::string(p.param.name); });

TEST_F(WaylandInjection, NothingStaysHeldOnReleaseOrDestruction) {
    BEGIN({"1280x800"}, "us");
    ExpectNothingStaysHeldOnReleaseOrDestruction(injector_, observer_);
}

TEST(WaylandConnect, NoCompositorIsSaidInWords) {
    std::string error;
    EXPECT_FALSE(WaylandInjector::Connect("/nonexistent/wayland-0", "", &error));
    EXPECT_NE(error.find("/nonexistent/wayland-0"), std::string::npos) << error;
}

}  // namespace
