// Hotkeys through KDE's global shortcuts on a KWin of the test's own, the
// keys pressed on the user's keyboard (KWin's fake input, as the tests'
// keyboard): a registered combination reaches its target and not the
// focused client, goes when unregistered, and a combination KWin or another
// program holds is refused until it is let go; what a crashed copy left is
// taken back by the next copy of the same program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/wayland/kglobalaccel_hotkeys.h"
#include "platform/wayland/kwin_injector.h"
#include "tests/support/hotkey_target.h"
#include "tests/support/wayland_kwin.h"
#include "tests/support/wayland_observer.h"

namespace {

constexpr unsigned kVkLControl = 0xA2;
constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkF1 = 0x70;
constexpr unsigned kVkF2 = 0x71;
constexpr unsigned kVkF11 = 0x7A;
constexpr unsigned kVkF12 = 0x7B;
constexpr uint32_t kKeyF11 = 87;  // evdev
constexpr uint32_t kKeyF12 = 88;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "kglobalaccel_hotkeys_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class KGlobalAccelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        HeadlessKWin::Options options;
        options.globalShortcuts = true;
        options.entries = {
            {"velquin-kwin-test.desktop",
             HeadlessKWin::FakeInputEntry("Velquin test", HeadlessKWin::OwnExecutable())}};
        // The user gave KWin's Ctrl+F1 up in KDE's shortcut settings;
        // Ctrl+F2 stays KWin's "Switch to Desktop 2".
        options.config = {{"kglobalshortcutsrc",
                           "[kwin]\nSwitch to Desktop 1=none,Ctrl+F1,Switch to Desktop 1\n"}};
        std::string reason;
        if (!kwin_.Start(options, &reason)) GTEST_SKIP() << "no KWin here: " << reason;
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(kwin_.BusAddress()), QStringLiteral("kglobalaccel-test")));
        ASSERT_TRUE(bus_->isConnected());
        ASSERT_TRUE(KGlobalAccelHotkeys::Offered(*bus_));
        std::string error;
        user_ = KWinInjector::Connect(kwin_.Display().c_str(), "us", &error);
        ASSERT_TRUE(user_) << error;
        ASSERT_TRUE(observer_.Start(kwin_.Display(), &error)) << error << "\n" << kwin_.Log();
        hotkeys_ = std::make_unique<KGlobalAccelHotkeys>(QStringLiteral("velquin-test"),
                                                         QStringLiteral("Velquin test"), *bus_);
    }
    void TearDown() override {
        hotkeys_.reset();
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kglobalaccel-test"));
    }

    // The user presses the keys in order and lets them go in reverse.
    void Press(std::vector<unsigned> keys) {
        for (unsigned vk : keys) ASSERT_TRUE(user_->Key(vk, true));
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) ASSERT_TRUE(user_->Key(*it, false));
        ASSERT_TRUE(user_->Sync());
    }
    // KWin keeps a shortcut's press from the focused client and lets its
    // release through, which types nothing.
    bool ClientSawPress(uint32_t code) const {
        for (const WaylandObservedEvent& e : observer_.Events())
            if (e.kind == WaylandObservedEvent::Kind::Key && e.code == code && e.pressed)
                return true;
        return false;
    }

    HeadlessKWin kwin_;
    std::unique_ptr<QDBusConnection> bus_;
    std::unique_ptr<KWinInjector> user_;
    WaylandObserver observer_;
    std::unique_ptr<KGlobalAccelHotkeys> hotkeys_;
};

TEST_F(KGlobalAccelTest, AShortcutReachesItsTargetNotTheClientAndGoesWhenUnregistered) {
    HotkeyTarget target;
    ASSERT_TRUE(hotkeys_->Register(&target, 7, HotkeyFlag::Control | HotkeyFlag::WithOtherModifiers,
                                   kVkF12));
    Press({kVkLControl, kVkF12});
    // With another modifier held too.
    Press({kVkLShift, kVkLControl, kVkF12});
    ASSERT_TRUE(ServeUntil([&] { return target.ids.size() >= 2; })) << kwin_.Log();
    EXPECT_EQ(target.ids, (std::vector<int>{7, 7}));
    EXPECT_FALSE(ClientSawPress(kKeyF12));

    hotkeys_->Unregister(&target, 7);
    Press({kVkLControl, kVkF12});
    ASSERT_TRUE(
        observer_.WaitFor([&](const auto&) { return ClientSawPress(kKeyF12); }, Timeout::Normal));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.ids.size(), 2u);
    EXPECT_EQ(observer_.HeldKeys(), 0);
}

TEST_F(KGlobalAccelTest, ACombinationKWinOrAnotherProgramHoldsIsRefusedUntilLetGo) {
    HotkeyTarget first, second;
    // KWin's own, and the one the user gave up.
    EXPECT_FALSE(hotkeys_->Register(&first, 1, HotkeyFlag::Control, kVkF2));
    EXPECT_TRUE(hotkeys_->Register(&first, 2, HotkeyFlag::Control, kVkF1));

    KGlobalAccelHotkeys other(QStringLiteral("velquin-other"), QStringLiteral("Other"), *bus_);
    EXPECT_FALSE(other.Register(&second, 1, HotkeyFlag::Control, kVkF1));
    // The refusal left the first program's shortcut working.
    Press({kVkLControl, kVkF1});
    ASSERT_TRUE(ServeUntil([&] { return !first.ids.empty(); }));
    EXPECT_EQ(first.ids, (std::vector<int>{2}));
    EXPECT_TRUE(second.ids.empty());

    // Let go by unregistering, and by the target's end.
    hotkeys_->Unregister(&first, 2);
    EXPECT_TRUE(other.Register(&second, 1, HotkeyFlag::Control, kVkF1));
    {
        HotkeyTarget gone;
        ASSERT_TRUE(hotkeys_->Register(&gone, 3, HotkeyFlag::Control, kVkF11));
        EXPECT_FALSE(other.Register(&second, 2, HotkeyFlag::Control, kVkF11));
    }
    EXPECT_TRUE(other.Register(&second, 2, HotkeyFlag::Control, kVkF11));
    Press({kVkLControl, kVkF11});
    ASSERT_TRUE(ServeUntil([&] { return !second.ids.empty(); }));
    EXPECT_EQ(second.ids, (std::vector<int>{2}));
    EXPECT_FALSE(ClientSawPress(kKeyF11));
}

TEST_F(KGlobalAccelTest, WhatACrashedCopyLeftIsTakenBackByTheNextCopy) {
    // A copy that crashed: its action still holds Ctrl+F12 in the service.
    const QStringList action = {QStringLiteral("velquin-test"), QStringLiteral("hotkey-4"),
                                QStringLiteral("Velquin test"), QStringLiteral("hotkey-4")};
    const QString service = QStringLiteral("org.kde.kglobalaccel");
    QDBusMessage reg = QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"),
                                                      QStringLiteral("org.kde.KGlobalAccel"),
                                                      QStringLiteral("doRegister"));
    reg << action;
    ASSERT_NE(bus_->call(reg).type(), QDBusMessage::ErrorMessage);
    QDBusMessage set = QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"),
                                                      QStringLiteral("org.kde.KGlobalAccel"),
                                                      QStringLiteral("setShortcut"));
    set << action << QVariant::fromValue(QList<int>{0x04000000 | 0x0100003B}) << uint(2 | 4);
    ASSERT_NE(bus_->call(set).type(), QDBusMessage::ErrorMessage);

    HotkeyTarget target;
    ASSERT_TRUE(hotkeys_->Register(&target, 4, HotkeyFlag::Control, kVkF12));
    Press({kVkLControl, kVkF12});
    ASSERT_TRUE(ServeUntil([&] { return !target.ids.empty(); }));
    EXPECT_EQ(target.ids, (std::vector<int>{4}));
}

}  // namespace
