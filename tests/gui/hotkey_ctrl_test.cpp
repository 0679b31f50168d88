#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"
#include "ui/hotkey_ctrl.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The hot-key control takes keys with modifiers as the user presses them.

namespace {

struct Pressed {
    unsigned vk, mods;
    const char* text;
};

// Presses keysyms on the X server in order, then lets go in reverse order.
void PressOnX(Display* d, std::initializer_list<unsigned> keysyms) {
    for (unsigned k : keysyms) XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, 0);
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, 0);
    XSync(d, False);
}

}  // namespace

// Real key presses through the X server, keysyms and all.
TEST(HotKeyCtrl, TakesKeysPressedOnTheKeyboard) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    CHotKeyCtrl ctrl;
    ctrl.show();
    ctrl.activateWindow();
    ctrl.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ctrl));

    const struct {
        std::initializer_list<unsigned> keys;
        Pressed want;
    } cases[] = {
        {{XK_Control_L, XK_Shift_L, XK_F5}, {0x74, 3, "Ctrl + Shift + F5"}},
        {{XK_Alt_L, XK_F1}, {0x70, 4, "Alt + F1"}},
        {{XK_Control_L, XK_p}, {0x50, 2, "Ctrl + P"}},
        {{XK_Shift_L, XK_1}, {0x31, 1, "Shift + 1"}},
        {{XK_Home}, {0x24, 8, "Home"}},
        {{XK_Control_L, XK_KP_Home}, {0x24, 2, "Ctrl + Num 7"}},
        {{XK_Control_L, XK_KP_Divide}, {0x6F, 2 | 8, "Ctrl + Num /"}},
        {{XK_Control_L, XK_Alt_L, XK_Insert}, {0x2D, 6 | 8, "Ctrl + Alt + Insert"}},
        {{XK_Control_L, XK_Alt_L, XK_Shift_L, XK_z}, {0x5A, 7, "Ctrl + Shift + Alt + Z"}},
        {{XK_Pause}, {0x13, 0, "Pause"}},
        {{XK_BackSpace}, {0, 0, "None"}},
    };
    for (const auto& c : cases) {
        PressOnX(d, c.keys);
        const bool got = WaitUntil(
            [&] {
                unsigned vk, mods;
                ctrl.GetHotKey(vk, mods);
                return vk == c.want.vk && mods == c.want.mods &&
                       ctrl.text() == QLatin1String(c.want.text);
            },
            Timeout::Short);
        EXPECT_TRUE(got) << c.want.text << " got " << std::hex << ctrl.GetHotKey() << " "
                         << ctrl.text().toStdString();
    }
    XCloseDisplay(d);
}

// On other layouts the control takes the key the layout's key stands for and
// names it as on a US keyboard: Ctrl+P is the key right of O on ru, "ü" on de
// is the US "[" key, "z" and "y" are where de has them.
TEST(HotKeyCtrl, TakesKeysOfEveryLayoutByTheirUsName) {
    XUser user;
    ASSERT_TRUE(user.Ok());
    CHotKeyCtrl ctrl;
    ctrl.show();
    ctrl.activateWindow();
    ctrl.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ctrl));

    const struct {
        const char* layout;
        const char* key;
        bool control;
        Pressed want;
    } cases[] = {
        {"ru", "AD10", true, {0x50, 2, "Ctrl + P"}}, {"ru", "AC01", true, {0x41, 2, "Ctrl + A"}},
        {"de", "AD11", true, {0xDB, 2, "Ctrl + ["}}, {"de", "AD06", true, {0x5A, 2, "Ctrl + Z"}},
        {"fr", "AC01", true, {0x51, 2, "Ctrl + Q"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(XUser::SetLayout(c.layout));
        QTest::qWait(100);
        const unsigned key = user.KeycodeAt(c.key);
        if (c.control) user.KeyDown(XK_Control_L);
        user.KeycodeDown(key);
        user.KeycodeUp(key);
        if (c.control) user.KeyUp(XK_Control_L);
        const bool got = WaitUntil(
            [&] {
                unsigned vk, mods;
                ctrl.GetHotKey(vk, mods);
                return vk == c.want.vk && mods == c.want.mods &&
                       ctrl.text() == QLatin1String(c.want.text);
            },
            Timeout::Short);
        EXPECT_TRUE(got) << c.layout << " " << c.key << " got " << std::hex << ctrl.GetHotKey()
                         << " " << ctrl.text().toStdString();
    }
    ASSERT_TRUE(XUser::SetLayout("us"));
}

// Key events made by a program carry no keysym; they are read from Qt's key.
TEST(HotKeyCtrl, TakesSynthesisedKeys) {
    CHotKeyCtrl ctrl;
    ctrl.show();
    QSignalSpy changed(&ctrl, &CHotKeyCtrl::hotKeyChanged);

    QTest::keyClick(&ctrl, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ctrl.GetHotKey(), 0x374u);
    EXPECT_EQ(ctrl.text(), "Ctrl + Shift + F5");
    QTest::keyClick(&ctrl, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(ctrl.GetHotKey(), 0x441u);
    QTest::keyClick(&ctrl, Qt::Key_PageDown);
    EXPECT_EQ(ctrl.GetHotKey(), 0x822u);
    EXPECT_EQ(ctrl.text(), "Page Down");
    QTest::keyClick(&ctrl, Qt::Key_7, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(ctrl.GetHotKey(), 0x267u);
    EXPECT_EQ(ctrl.text(), "Ctrl + Num 7");
    // Each modifier pressed first clears the control, then the key sets it.
    EXPECT_EQ(changed.count(), 6);

    // Tab, Enter and Esc are the dialog's; the value stays.
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(&ctrl, k);
    EXPECT_EQ(ctrl.GetHotKey(), 0x267u);

    // A modifier alone shows while held and leaves the control cleared.
    QTest::keyPress(&ctrl, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(ctrl.text(), "Ctrl + ");
    EXPECT_EQ(ctrl.GetHotKey(), 0u);
    QTest::keyRelease(&ctrl, Qt::Key_Control);
    EXPECT_EQ(ctrl.text(), "None");

    // Delete, Space and Backspace clear, with or without modifiers.
    for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Space, Qt::Key_Backspace}) {
        ctrl.SetHotKey(0x70, 4);
        EXPECT_EQ(ctrl.text(), "Alt + F1");
        QTest::keyClick(&ctrl, k, Qt::ShiftModifier);
        EXPECT_EQ(ctrl.GetHotKey(), 0u);
        EXPECT_EQ(ctrl.text(), "None");
    }
}

// Super has no bit in the stored form, so a key pressed with it is refused
// rather than kept without it (Super+Q as a plain Q would be grabbed from
// every program); so is a character key alone. Super alone is no key.
TEST(HotKeyCtrl, RefusesSuperAndLoneCharacterKeys) {
    const QString lone =
        "'Q' types a character: as a hotkey it would be taken from every program on the "
        "desktop. A hotkey of a character key needs Ctrl, Alt or Shift with it.";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    CHotKeyCtrl ctrl;
    ctrl.SetHotKey(0x70, 4);
    ctrl.show();
    ctrl.activateWindow();
    ctrl.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ctrl));
    QSignalSpy refused(&ctrl, &CHotKeyCtrl::refused);
    // What the control holds after a refusal: what it held, or nothing when
    // a modifier pressed first had started a new entry.
    const struct {
        std::initializer_list<unsigned> keys;
        QString refusal;
        unsigned after;
        const char* text;
    } cases[] = {
        {{XK_Super_L, XK_q}, QString::fromLatin1(CHotKeyCtrl::kSuperRefusal), 0x470, "Alt + F1"},
        {{XK_Control_L, XK_Super_L, XK_F5},
         QString::fromLatin1(CHotKeyCtrl::kSuperRefusal),
         0,
         "None"},
        {{XK_q}, lone, 0x470, "Alt + F1"},
        {{XK_space}, QString(), 0, "None"},  // clears, as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        ScriptedMessageBoxes::Clear();
        ctrl.SetHotKey(0x70, 4);
        refused.clear();
        PressOnX(d, c.keys);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(WaitUntil([&] { return ctrl.GetHotKey() == 0; }, Timeout::Short));
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return refused.count() == 1; }, Timeout::Short));
        EXPECT_EQ(refused[0][0].toString(), c.refusal);
        EXPECT_EQ(ScriptedMessageBoxes::LastText(), c.refusal);
        EXPECT_EQ(ctrl.GetHotKey(), c.after);
        EXPECT_EQ(ctrl.text(), c.text);
    }
    // Super alone and Shift+Q: no "Left Windows", and Q with a modifier is taken.
    ScriptedMessageBoxes::Clear();
    PressOnX(d, {XK_Super_L});
    PressOnX(d, {XK_Shift_L, XK_q});
    EXPECT_TRUE(WaitUntil([&] { return ctrl.GetHotKey() == 0x151u; }, Timeout::Short));
    EXPECT_EQ(ctrl.text(), "Shift + Q");
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    XCloseDisplay(d);
}

TEST(HotKeyCtrl, ShowsWhatItIsGiven) {
    CHotKeyCtrl ctrl;
    EXPECT_EQ(ctrl.GetHotKey(), 0u);
    EXPECT_EQ(ctrl.text(), "None");
    ctrl.SetHotKey(0x24, 8);
    EXPECT_EQ(ctrl.text(), "Home");
    ctrl.SetHotKey(0x24, 0);
    EXPECT_EQ(ctrl.text(), "Num 7");
    ctrl.SetHotKey(0x50, 2);
    unsigned vk = 0, mods = 0;
    ctrl.GetHotKey(vk, mods);
    EXPECT_EQ(vk, 0x50u);
    EXPECT_EQ(mods, 2u);
    EXPECT_EQ(ctrl.text(), "Ctrl + P");
}
