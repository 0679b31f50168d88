#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/keys.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// System-wide hotkeys on the test's X server: keys pressed through XTest by a
// separate X client, as a user would press them.

namespace {

constexpr int kStartRecord = 32774;
constexpr int kStartRepeat = 32775;

// A window, as the hotkeys' owners are.
class Target : public QWidget {
  public:
    std::vector<int> ids;
    bool event(QEvent* e) override {
        if (e->type() == HotkeyEvent::EventType()) {
            ids.push_back(static_cast<HotkeyEvent*>(e)->id());
            return true;
        }
        return QWidget::event(e);
    }
};

// Presses or releases a key by its keycode, for keys the key map moved.
void PressKeycode(XUser& user, unsigned code, bool down) {
    XTestFakeKeyEvent(user.display(), code, down, 0);
    XSync(user.display(), False);
}

unsigned LockedMods(XUser& user) {
    XkbStateRec state{};
    XkbGetState(user.display(), XkbUseCoreKbd, &state);
    return state.locked_mods;
}

// Collects X errors of one connection.
int g_lastError = 0;
int CollectError(Display*, XErrorEvent* e) {
    g_lastError = e->error_code;
    return 0;
}

// Generous: presses travel through the X server of a busy machine.
bool WaitForIds(const Target& t, size_t n) {
    return WaitUntil([&] { return t.ids.size() >= n; }, Timeout::Slow);
}

// Gives late events time to arrive: a round trip through the server after
// letting the event loop run.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }
}

}  // namespace

TEST(Hotkeys, AltF1ReachesItsTargetInEveryEventLoop) {
    XUser user;
    ASSERT_TRUE(user.Ok());
    Target target;
    ASSERT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Alt, Vk::F1));

    user.Tap(XK_F1, {XK_Alt_L});
    ASSERT_TRUE(WaitForIds(target, 1));
    EXPECT_EQ(target.ids, std::vector<int>{kStartRecord});

    // Inside a modal dialog's loop, the target window blocked behind it.
    target.show();
    {
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        QTimer::singleShot(0, &dialog, [&] {
            user.Tap(XK_F1, {XK_Alt_L});
            QTimer* poll = new QTimer(&dialog);
            QObject::connect(poll, &QTimer::timeout, &dialog, [&] {
                if (target.ids.size() >= 2) dialog.accept();
            });
            poll->start(10);
            QTimer::singleShot(5000, &dialog, &QDialog::reject);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    }

    // Inside a nested event loop.
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] { user.Tap(XK_F1, {XK_Alt_L}); });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (target.ids.size() >= 3) loop.quit();
        });
        poll.start(10);
        QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
        EXPECT_EQ(loop.exec(), 0);
    }
    EXPECT_EQ(target.ids, (std::vector<int>{kStartRecord, kStartRecord, kStartRecord}));

    // F1 without Alt, and Ctrl+Alt+F1, are not the hotkey.
    user.Tap(XK_F1);
    user.Tap(XK_F1, {XK_Control_L, XK_Alt_L});
    Settle();
    EXPECT_EQ(target.ids.size(), 3u);

    UnregisterHotKey(&target, kStartRecord);
    user.Tap(XK_F1, {XK_Alt_L});
    Settle();
    EXPECT_EQ(target.ids.size(), 3u);
}

// Another X client holding the combination makes the registration fail, keeps
// its own hotkey working, and finds every variant we tried given back.
TEST(Hotkeys, CombinationHeldByAnotherClientIsRefused) {
    XUser user;
    XUser other;
    XUser third;
    ASSERT_TRUE(user.Ok() && other.Ok() && third.Ok());
    const unsigned f5 = other.KeycodeOf(XK_F5);
    const Window root = DefaultRootWindow(other.display());
    XGrabKey(other.display(), f5, ShiftMask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(other.display(), False);

    Target target;
    EXPECT_FALSE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Shift, Vk::F5));

    user.Tap(XK_F5, {XK_Shift_L});
    bool otherGotIt = WaitUntil(
        [&] {
            while (XPending(other.display())) {
                XEvent ev;
                XNextEvent(other.display(), &ev);
                if (ev.type == KeyPress && ev.xkey.keycode == f5) return true;
            }
            return false;
        },
        Timeout::Slow);
    EXPECT_TRUE(otherGotIt);
    Settle();
    EXPECT_TRUE(target.ids.empty());

    // Shift+CapsLock+F5 was one of the variants: it must be free again.
    XErrorHandler previous = XSetErrorHandler(CollectError);
    g_lastError = 0;
    XGrabKey(third.display(), f5, ShiftMask | LockMask, DefaultRootWindow(third.display()), False,
             GrabModeAsync, GrabModeAsync);
    XSync(third.display(), False);
    XSetErrorHandler(previous);
    EXPECT_EQ(g_lastError, 0);
    XUngrabKey(third.display(), f5, ShiftMask | LockMask, DefaultRootWindow(third.display()));
    XSync(third.display(), False);

    // Once the other client lets go, the combination can be had.
    XUngrabKey(other.display(), f5, ShiftMask, root);
    XSync(other.display(), False);
    EXPECT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Shift, Vk::F5));
    user.Tap(XK_F5, {XK_Shift_L});
    EXPECT_TRUE(WaitForIds(target, 1));
    UnregisterHotKey(&target, kStartRecord);
}

// The same keys registered twice by this program: the first holds them.
TEST(Hotkeys, SecondRegistrationOfTheSameKeysFails) {
    XUser user;
    Target target;
    ASSERT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Alt, Vk::F1));
    EXPECT_FALSE(RegisterHotKey(&target, kStartRepeat, HotkeyFlag::Alt, Vk::F1));
    auto other = std::make_unique<Target>();
    EXPECT_FALSE(RegisterHotKey(other.get(), kStartRecord, HotkeyFlag::Alt, Vk::F1));
    // Different modifiers are a different combination.
    EXPECT_TRUE(
        RegisterHotKey(other.get(), kStartRecord, HotkeyFlag::Alt | HotkeyFlag::Shift, Vk::F1));

    user.Tap(XK_F1, {XK_Alt_L});
    user.Tap(XK_F1, {XK_Alt_L, XK_Shift_L});
    ASSERT_TRUE(WaitForIds(target, 1));
    ASSERT_TRUE(WaitForIds(*other, 1));
    Settle();
    EXPECT_EQ(target.ids, std::vector<int>{kStartRecord});
    EXPECT_EQ(other->ids, std::vector<int>{kStartRecord});

    // A destroyed target gives its keys back.
    other.reset();
    EXPECT_TRUE(RegisterHotKey(&target, kStartRepeat, HotkeyFlag::Alt | HotkeyFlag::Shift, Vk::F1));
    // Registering a held id again replaces it.
    EXPECT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Alt, Vk::F7));
    EXPECT_TRUE(RegisterHotKey(&target, 1, HotkeyFlag::Alt, Vk::F1));
    UnregisterHotKey(&target, kStartRecord);
    UnregisterHotKey(&target, kStartRepeat);
    UnregisterHotKey(&target, 1);
}

TEST(Hotkeys, FiresWithNumLockAndCapsLockOn) {
    XUser user;
    Target target;
    ASSERT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Alt, Vk::F1));
    const unsigned before = LockedMods(user);
    user.Tap(XK_Caps_Lock);
    user.Tap(XK_Num_Lock);
    XSync(user.display(), False);
    const unsigned locked = LockedMods(user);
    EXPECT_TRUE(locked & LockMask);
    EXPECT_NE(locked & ~LockMask, before & ~LockMask) << "Num Lock did not lock";

    user.Tap(XK_F1, {XK_Alt_L});
    EXPECT_TRUE(WaitForIds(target, 1));
    user.Tap(XK_Caps_Lock);
    user.Tap(XK_F1, {XK_Alt_L});
    EXPECT_TRUE(WaitForIds(target, 2));

    user.Tap(XK_Num_Lock);
    XSync(user.display(), False);
    EXPECT_EQ(LockedMods(user), before);
    UnregisterHotKey(&target, kStartRecord);
}

// A held hotkey is one press, however long it is held.
TEST(Hotkeys, AutoRepeatDeliversNoExtraEvents) {
    XUser user;
    Target target;
    ASSERT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Alt, Vk::F1));
    XkbSetAutoRepeatRate(user.display(), XkbUseCoreKbd, 100, 20);
    XAutoRepeatOn(user.display());
    user.KeyDown(XK_Alt_L);
    user.KeyDown(XK_F1);
    // Presses of a key already down, as a repeating keyboard sends them.
    user.KeyDown(XK_F1);
    user.KeyDown(XK_F1);
    QTest::qWait(600);
    user.KeyUp(XK_F1);
    user.KeyUp(XK_Alt_L);
    XSync(user.display(), False);
    ASSERT_TRUE(WaitForIds(target, 1));
    Settle();
    EXPECT_EQ(target.ids.size(), 1u);

    user.Tap(XK_F1, {XK_Alt_L});
    EXPECT_TRUE(WaitForIds(target, 2));
    UnregisterHotKey(&target, kStartRecord);
}

// A new key map that moves the hotkey's key is followed.
TEST(Hotkeys, FollowsTheKeyToItsNewKeycode) {
    XUser user;
    Display* d = user.display();
    Target target;
    ASSERT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Alt, Vk::F1));

    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(d, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(d, minCode, maxCode - minCode + 1, &perCode);
    int spare = 0;
    for (int code = maxCode; code >= minCode && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && !map[(code - minCode) * perCode + i];
        if (empty) spare = code;
    }
    XFree(map);
    ASSERT_NE(spare, 0);
    const int oldCode = static_cast<int>(user.KeycodeOf(XK_F1));
    int n = 0;
    KeySym* oldSyms = XGetKeyboardMapping(d, oldCode, 1, &n);
    std::vector<KeySym> saved(oldSyms, oldSyms + n);
    XFree(oldSyms);
    std::vector<KeySym> none(n, NoSymbol);
    KeySym f1[] = {XK_F1};
    XChangeKeyboardMapping(d, oldCode, n, none.data(), 1);
    XChangeKeyboardMapping(d, spare, 1, f1, 1);
    XSync(d, False);
    Settle();

    user.KeyDown(XK_Alt_L);
    PressKeycode(user, spare, true);
    PressKeycode(user, spare, false);
    user.KeyUp(XK_Alt_L);
    EXPECT_TRUE(WaitForIds(target, 1));

    KeySym nothing[] = {NoSymbol};
    XChangeKeyboardMapping(d, spare, 1, nothing, 1);
    XChangeKeyboardMapping(d, oldCode, n, saved.data(), 1);
    XSync(d, False);
    Settle();
    user.Tap(XK_F1, {XK_Alt_L});
    EXPECT_TRUE(WaitForIds(target, 2));
    UnregisterHotKey(&target, kStartRecord);
}

namespace {

constexpr unsigned kVkP = 0x50;
constexpr unsigned kVkZ = 0x5A;

void TapKeycode(XUser& user, unsigned code, std::initializer_list<unsigned> modifiers) {
    for (unsigned m : modifiers) user.KeyDown(m);
    user.KeycodeDown(code);
    user.KeycodeUp(code);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) user.KeyUp(*it);
}

}  // namespace

// A hotkey registered to fire with other modifiers held fires whatever else
// is down; one without that option only with exactly its own. Where both
// kinds share a key, the exact one takes its combination, and the grabs
// they share stay while either is registered.
TEST(Hotkeys, WithOtherModifiersFiresWhateverElseIsHeld) {
    XUser user;
    XUser other;
    ASSERT_TRUE(user.Ok() && other.Ok());
    // Another client's combination is no reason to refuse: that one stays its own.
    const unsigned f2 = other.KeycodeOf(XK_F2);
    const Window root = DefaultRootWindow(other.display());
    XGrabKey(other.display(), f2, Mod1Mask | Mod4Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(other.display(), False);

    Target stop, start;
    ASSERT_TRUE(RegisterHotKey(&stop, kStartRecord,
                               HotkeyFlag::Alt | HotkeyFlag::WithOtherModifiers, Vk::F2));
    ASSERT_TRUE(RegisterHotKey(&start, kStartRepeat, HotkeyFlag::Alt, Vk::F5));

    // Shift and Ctrl held, as a replay may hold them.
    user.KeyDown(XK_Shift_L);
    user.KeyDown(XK_Control_L);
    user.Tap(XK_F2, {XK_Alt_L});
    user.Tap(XK_F5, {XK_Alt_L});
    user.KeyUp(XK_Control_L);
    user.KeyUp(XK_Shift_L);
    EXPECT_TRUE(WaitForIds(stop, 1));
    user.Tap(XK_F2, {XK_Alt_L});
    EXPECT_TRUE(WaitForIds(stop, 2));
    user.Tap(XK_F2, {XK_Shift_L});  // without its own Alt: not the hotkey
    Settle();
    EXPECT_EQ(stop.ids.size(), 2u);
    EXPECT_TRUE(start.ids.empty());

    // The exact Alt+Shift+F2 beside it takes its own combination; the shared
    // grab outlives the other registration.
    ASSERT_TRUE(RegisterHotKey(&start, kStartRepeat, HotkeyFlag::Alt | HotkeyFlag::Shift, Vk::F2));
    user.Tap(XK_F2, {XK_Alt_L, XK_Shift_L});
    EXPECT_TRUE(WaitForIds(start, 1));
    UnregisterHotKey(&stop, kStartRecord);
    user.Tap(XK_F2, {XK_Alt_L, XK_Shift_L});
    EXPECT_TRUE(WaitForIds(start, 2));
    user.Tap(XK_F2, {XK_Alt_L, XK_Control_L});
    Settle();
    EXPECT_EQ(stop.ids.size(), 2u);
    EXPECT_EQ(start.ids, (std::vector<int>{kStartRepeat, kStartRepeat}));
    UnregisterHotKey(&start, kStartRepeat);

    XUngrabKey(other.display(), f2, Mod1Mask | Mod4Mask, root);
    XSync(other.display(), False);
}

// Hotkeys are grabbed where the layout in force has their key: Ctrl+P on a
// layout without Latin letters is the key right of O; Ctrl+Z follows the
// letter when the group changes to one that moves it.
TEST(Hotkeys, FollowTheLayoutAndTheGroupInForce) {
    XUser user;
    ASSERT_TRUE(user.Ok());
    Display* d = user.display();
    ASSERT_TRUE(XUser::SetLayout("ru"));
    Settle();
    Target target;
    ASSERT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Control, kVkP));
    TapKeycode(user, user.KeycodeAt("AD10"), {XK_Control_L});
    EXPECT_TRUE(WaitForIds(target, 1));
    UnregisterHotKey(&target, kStartRecord);

    ASSERT_TRUE(XUser::SetLayout("us,de"));
    Settle();
    ASSERT_TRUE(RegisterHotKey(&target, kStartRecord, HotkeyFlag::Control, kVkZ));
    TapKeycode(user, user.KeycodeAt("AB01"), {XK_Control_L});
    EXPECT_TRUE(WaitForIds(target, 2));
    XkbLockGroup(d, XkbUseCoreKbd, 1);
    XSync(d, False);
    Settle();
    TapKeycode(user, user.KeycodeAt("AB01"), {XK_Control_L});  // "y" now
    Settle();
    EXPECT_EQ(target.ids.size(), 2u);
    TapKeycode(user, user.KeycodeAt("AD06"), {XK_Control_L});
    EXPECT_TRUE(WaitForIds(target, 3));
    XkbLockGroup(d, XkbUseCoreKbd, 0);
    XSync(d, False);
    UnregisterHotKey(&target, kStartRecord);
    ASSERT_TRUE(XUser::SetLayout("us"));
}
