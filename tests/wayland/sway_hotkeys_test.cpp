// Hotkeys through sway's IPC on a headless sway: a binding made at run time
// reaches its target and not the focused client, goes when unregistered, and
// neither a binding left by a copy that crashed nor a combination the
// user's configuration or another of our programs holds is ours.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/wayland/sway_hotkeys.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/hotkey_target.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr unsigned kVkLControl = 0xA2;
constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkF2 = 0x71;
constexpr unsigned kVkF3 = 0x72;
constexpr unsigned kVkF4 = 0x73;
constexpr uint32_t kKeyF2 = 60;  // evdev
constexpr uint32_t kKeyF3 = 61;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "sway_hotkeys_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class SwayHotkeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        std::string reason;
        if (!sway_.Start({"1280x800"}, &reason))
            GTEST_SKIP() << "no headless sway here: " << reason;
        std::string error;
        user_ = WaylandInjector::Connect(sway_.Display().c_str(), "us", &error);
        ASSERT_TRUE(user_) << error;
        ASSERT_TRUE(observer_.Start(sway_.Display(), &error)) << error;
        ASSERT_TRUE(locks_.isValid());
        hotkeys_ = std::make_unique<SwayHotkeys>(sway_.IpcSocket(), locks_.path().toStdString());
    }

    // The user presses the keys in order and lets them go in reverse.
    void Press(std::vector<unsigned> keys) {
        for (unsigned vk : keys) ASSERT_TRUE(user_->Key(vk, true));
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) ASSERT_TRUE(user_->Key(*it, false));
        ASSERT_TRUE(user_->Sync());
    }
    bool ClientSawKey(uint32_t code) const {
        for (const WaylandObservedEvent& e : observer_.Events())
            if (e.kind == WaylandObservedEvent::Kind::Key && e.code == code) return true;
        return false;
    }

    HeadlessSway sway_;
    std::unique_ptr<WaylandInjector> user_;
    WaylandObserver observer_;
    QTemporaryDir locks_;
    std::unique_ptr<SwayHotkeys> hotkeys_;
};

TEST_F(SwayHotkeysTest, ABindingReachesItsTargetNotTheClientAndGoesWhenUnregistered) {
    HotkeyTarget target;
    ASSERT_TRUE(hotkeys_->Register(&target, 7, HotkeyFlag::Control | HotkeyFlag::WithOtherModifiers,
                                   kVkF2));
    Press({kVkLControl, kVkF2});
    // With another modifier held too.
    Press({kVkLShift, kVkLControl, kVkF2});
    ASSERT_TRUE(ServeUntil([&] { return target.ids.size() >= 2; }));
    EXPECT_EQ(target.ids, (std::vector<int>{7, 7}));
    EXPECT_FALSE(ClientSawKey(kKeyF2));

    hotkeys_->Unregister(&target, 7);
    Press({kVkLControl, kVkF2});
    ASSERT_TRUE(
        observer_.WaitFor([&](const auto&) { return ClientSawKey(kKeyF2); }, Timeout::Normal));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.ids.size(), 2u);
}

TEST_F(SwayHotkeysTest, AStaleBindingRunsNothingAndTheNextRegistrationReplacesIt) {
    // What a copy that crashed leaves: a binding with a tag of a process
    // that is gone.
    ASSERT_EQ(sway_.Message({"bindsym", "Ctrl+F3", "nop", "velquin-hotkey",
                             "0123456789abcdef0123456789abcdef", "1"}),
              0);
    HotkeyTarget target;
    ASSERT_TRUE(hotkeys_->Register(&target, 1, HotkeyFlag::Control, kVkF4));
    Press({kVkLControl, kVkF3});
    Press({kVkLControl, kVkF4});
    ASSERT_TRUE(ServeUntil([&] { return !target.ids.empty(); }));
    EXPECT_EQ(target.ids, (std::vector<int>{1}));
    EXPECT_FALSE(ClientSawKey(kKeyF3));

    ASSERT_TRUE(hotkeys_->Register(&target, 2, HotkeyFlag::Control, kVkF3));
    Press({kVkLControl, kVkF3});
    ASSERT_TRUE(ServeUntil([&] { return target.ids.size() >= 2; }));
    EXPECT_EQ(target.ids.back(), 2);
}

TEST_F(SwayHotkeysTest, AnotherProgramsCombinationIsRefusedUntilItLetsGo) {
    HotkeyTarget first, second;
    SwayHotkeys other(sway_.IpcSocket(), locks_.path().toStdString());
    ASSERT_TRUE(other.Register(&first, 1, HotkeyFlag::Control, kVkF2));
    EXPECT_FALSE(hotkeys_->Register(&second, 1, HotkeyFlag::Control, kVkF2));
    // The refusal left the other's binding working.
    Press({kVkLControl, kVkF2});
    ASSERT_TRUE(ServeUntil([&] { return !first.ids.empty(); }));
    other.Unregister(&first, 1);
    EXPECT_TRUE(hotkeys_->Register(&second, 1, HotkeyFlag::Control, kVkF2));

    // A program on another sway of the same user holds a combination of its
    // own there.
    HeadlessSway elsewhere;
    std::string reason;
    ASSERT_TRUE(elsewhere.Start({"1280x800"}, &reason)) << reason;
    SwayHotkeys there(elsewhere.IpcSocket(), locks_.path().toStdString());
    HotkeyTarget third;
    EXPECT_TRUE(there.Register(&third, 1, HotkeyFlag::Control, kVkF2));
}

TEST(SwayConfig, BindingsOfTheConfigurationAreFound) {
    const std::string config =
        "set $mod Mod4\n"
        "set $modx Mod1\n"
        "bindsym $mod+Return exec foot\n"
        "bindsym --release Control+f2 exec true\n"
        "    bindsym $modx+Shift+q kill\n"
        "# bindsym Ctrl+F9 exec x\n";
    struct Case {
        const char* combo;
        bool bound;
    } cases[] = {
        {"Super+Return", true}, {"Ctrl+F2", true},  {"Alt+Shift+q", true},
        {"Shift+Alt+Q", true},  {"Ctrl+F9", false}, {"Super+Shift+Return", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwayHotkeys::ConfigBinds(config, c.combo), c.bound) << c.combo;
    EXPECT_EQ(SwayHotkeys::Combinations(HotkeyFlag::Control | HotkeyFlag::WithOtherModifiers, kVkF2)
                  .size(),
              4u);
    EXPECT_EQ(SwayHotkeys::Combinations(HotkeyFlag::Alt | HotkeyFlag::Shift, 'Q'),
              (std::vector<std::string>{"Alt+Shift+q"}));
}

}  // namespace
