#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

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
        {{XK_KP_Divide}, {0x6F, 8, "Num /"}},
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
        {"ru", "AD10", true, {0x50, 2, "Ctrl + P"}}, {"ru", "AC01", false, {0x41, 0, "A"}},
        {"de", "AD11", true, {0xDB, 2, "Ctrl + ["}}, {"de", "AD06", false, {0x5A, 0, "Z"}},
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
    QTest::keyClick(&ctrl, Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(ctrl.GetHotKey(), 0x67u);
    EXPECT_EQ(ctrl.text(), "Num 7");
    // Each modifier pressed first clears the control, then the key sets it.
    EXPECT_EQ(changed.count(), 5);

    // Tab, Enter and Esc are the dialog's; the value stays.
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(&ctrl, k);
    EXPECT_EQ(ctrl.GetHotKey(), 0x67u);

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
