#include <gtest/gtest.h>

#include <QObject>

#include "platform/backend.h"
#include "platform/hotkeys.h"
#include "platform/input_grab.h"
#include "platform/input_seam.h"
#include "platform/keys.h"
#include "platform/window_activation.h"
#include "tests/support/fake_input.h"

// Installing a backend routes every seam to its services: a program that
// makes the one call reaches injection, hooks, hotkeys, the key reader, the
// grab and window activation of that backend and of no other.

namespace {

struct Seen {
    int inputsMade = 0;
    int hooksMade = 0;
    int registrations = 0;
    int grabsMade = 0;
    quintptr activated = 0;
};
Seen g_seen;

class CountingHotkeys : public HotkeyService {
  public:
    bool Register(QObject*, int, unsigned, unsigned) override {
        ++g_seen.registrations;
        return true;
    }
    void Unregister(QObject*, int) override {}
};

class NoHooks : public InputHooks {
  public:
    bool InstallMouseHook(MouseProc, uint32_t* error) override {
        *error = 5;
        return false;
    }
    bool InstallKeyboardHook(KeyProc, uint32_t* error) override {
        *error = 5;
        return false;
    }
    void RemoveMouseHook() override {}
    void RemoveKeyboardHook() override {}
};

class HeldGrab : public InputGrab {
  public:
    bool Grab() override { return grabbed_ = true; }
    void Release() override { grabbed_ = false; }
    bool IsGrabbed() const override { return grabbed_; }

  private:
    bool grabbed_ = false;
};

class TestBackend : public Backend {
  public:
    QString Name() const override { return QStringLiteral("test"); }
    CapabilitySet Capabilities() const override { return {}; }
    QByteArray QtPlatform() const override { return QByteArrayLiteral("offscreen"); }
    DisplayStatus CheckDisplay(const DisplayNeeds&) override { return {true, QString()}; }
    bool GuardHeldInput() override { return false; }
    void ReleaseHeldInputOnDesktop() override {}
    InputSeam* CreateInput() override {
        ++g_seen.inputsMade;
        return &seam_;
    }
    InputHooks* CreateHooks() override {
        ++g_seen.hooksMade;
        return &hooks_;
    }
    HotkeyService* Hotkeys() override { return &hotkeys_; }
    EventKeyReader KeyReader() const override {
        return [](const NativeKey& key) { return EventKey{key.scanCode + 1, true}; };
    }
    InputGrabFactory GrabFactory() const override {
        return [] {
            ++g_seen.grabsMade;
            return std::unique_ptr<InputGrab>(new HeldGrab);
        };
    }
    WindowActivator Activator() const override {
        return [](quintptr id) {
            g_seen.activated = id;
            return true;
        };
    }
    void StartSession(const SessionRequest&,
                      std::function<void(const SessionStart&)> done) override {
        done({true, QString(), false});
    }

    FakeInput seam_;
    NoHooks hooks_;
    CountingHotkeys hotkeys_;
};

TEST(Backend, InstallingItRoutesEverySeamToItsServices) {
    // The fake seam must not stand in through SetInput: the backend's own
    // factory is what is tried here.
    static TestBackend backend;
    SetInput(nullptr);
    InstallBackend(backend);
    EXPECT_EQ(&CurrentBackend(), &backend);

    Input().KeyDown(0x41);
    Input().KeyUp(0x41);
    EXPECT_EQ(InjectedKeys(backend.seam_), (std::vector<InjectedKey>{{0x41, false}, {0x41, true}}));
    EXPECT_EQ(g_seen.inputsMade, 1);  // made once, kept

    uint32_t error = 0;
    EXPECT_FALSE(Hooks().InstallMouseHook([](const MouseHookEvent&) {}, &error));
    EXPECT_EQ(error, 5u);
    EXPECT_EQ(g_seen.hooksMade, 1);

    QObject target;
    EXPECT_TRUE(RegisterHotKey(&target, 1, 0, 0x70));
    EXPECT_EQ(g_seen.registrations, 1);

    NativeKey native;
    native.scanCode = 40;
    EXPECT_EQ(KeyOfEvent(native).vk, 41u);

    std::unique_ptr<InputGrab> grab = CreateInputGrab();
    EXPECT_TRUE(grab->Grab());
    EXPECT_EQ(g_seen.grabsMade, 1);

    EXPECT_TRUE(ActivateWindowForUser(77));
    EXPECT_EQ(g_seen.activated, quintptr(77));
    ReleaseHeldInput();
}

// The backend's Qt platform is used unless the environment names one.
TEST(Backend, QtPlatformIsTheBackendsUnlessTheEnvironmentNamesOne) {
    TestBackend backend;
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    UseBackendQtPlatform(backend);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
    qputenv("QT_QPA_PLATFORM", "minimal");
    UseBackendQtPlatform(backend);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "minimal");
    if (saved.isNull()) {
        qunsetenv("QT_QPA_PLATFORM");
    } else {
        qputenv("QT_QPA_PLATFORM", saved);
    }
}

}  // namespace
