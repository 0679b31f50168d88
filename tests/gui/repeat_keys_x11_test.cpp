#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "engine/record/record_file.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/repeat_run.h"
#include "platform/hotkeys.h"
#include "tests/support/mouse_steps.h"
#include "tests/support/observed_repeat_host.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// The release after every pass, on the real X server: whatever a record
// leaves pressed, Shift, Ctrl and Alt are up when the run is over, and so is
// every other key and button the run pressed.

namespace {

bool KeyDownOnServer(Display* display, unsigned keysym) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Presses left Shift, Ctrl and Alt and never lets them go, then waits.
EventList HeldModifiers(uint32_t waitMs) {
    EventList events;
    for (int16_t vk : {int16_t(0xA0), int16_t(0xA2), int16_t(0xA4)})
        events.Append({KeyDown, vk, 0, 0, 20});
    events.Append({Move, 40, 40, 0, waitMs});
    events.Append({Move, 50, 50, 0, 0});
    return events;
}

// Left Ctrl, Shift, Alt, "a" and the left button, all held while it waits.
EventList HeldKeysAndButton(uint32_t waitMs) {
    EventList events;
    events.Append({Move, 300, 300, 0, 20});
    for (int16_t vk : {int16_t(0xA2), int16_t(0xA0), int16_t(0xA4), int16_t(0x41)})
        events.Append({KeyDown, vk, 0, 0, 20});
    events.Append({LeftDown, 300, 300, 0, waitMs});
    events.Append({Move, 310, 310, 0, 0});
    return events;
}

int KeysDownOnServer(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    int n = 0;
    for (int kc = 0; kc < 256; ++kc)
        if (keys[kc / 8] & (1 << (kc % 8))) ++n;
    return n;
}

class RepeatKeys : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(user_.Ok());
        dlg_.show();
    }
    void TearDown() override {
        for (unsigned k : {XK_Shift_L, XK_Control_L, XK_Alt_L, XK_a}) user_.KeyUp(k);
        user_.Release(1);
    }
    // A watched repeat run of the events; the passes it asked for.
    int Run(const EventList& events) {
        const QString path = dir_.filePath("keys.orrk");
        EXPECT_TRUE(SaveRecordFile(path, QString(), events));
        dlg_.ShowRecordInLibrary(path);
        ObservedRepeatHost host(&dlg_);
        RepeatRun(&dlg_, host);
        return host.Passes();
    }
    // The stop-repeating hotkey, as the run's progress window receives it.
    static void StopLikeTheHotkey() {
        ASSERT_NE(LiveProgressWindow(), nullptr);
        HotkeyEvent press(CProgDlg::kStopHotkeyId);
        QCoreApplication::sendEvent(LiveProgressWindow(), &press);
    }
    // Stops the run, as the stop hotkey does, once held() holds: looked at
    // every 10 ms while the run serves events. The pass waits far longer than
    // any test takes, so the stop ends it, not its clock; *seen tells
    // whether held() held before the stop.
    void StopOnceHeld(std::function<bool()> held, bool* seen) {
        *seen = false;
        auto* poll = new QTimer(&dlg_);
        QDeadlineTimer until(TimeoutMs(Timeout::Slow));
        QObject::connect(poll, &QTimer::timeout, poll, [=] {
            *seen = held();
            if (!*seen && !until.hasExpired()) return;
            StopLikeTheHotkey();
            poll->deleteLater();
        });
        poll->start(10);
    }
    bool AnyModifierDown() {
        return KeyDownOnServer(user_.display(), XK_Shift_L) ||
               KeyDownOnServer(user_.display(), XK_Control_L) ||
               KeyDownOnServer(user_.display(), XK_Alt_L);
    }

    QTemporaryDir dir_;
    XUser user_;
    RecorderWindow dlg_;
};

TEST_F(RepeatKeys, ModifiersAreUpAfterAPass) {
    EXPECT_EQ(Run(HeldModifiers(50)), 1);
    EXPECT_FALSE(AnyModifierDown());
}

TEST_F(RepeatKeys, AStoppedPassLeavesNoModifierDown) {
    bool heldDuringThePass = false;
    StopOnceHeld(
        [&] {
            return KeyDownOnServer(user_.display(), XK_Shift_L) &&
                   KeyDownOnServer(user_.display(), XK_Control_L) &&
                   KeyDownOnServer(user_.display(), XK_Alt_L);
        },
        &heldDuringThePass);
    EXPECT_EQ(Run(HeldModifiers(60000)), 1);
    EXPECT_TRUE(heldDuringThePass);
    EXPECT_FALSE(AnyModifierDown());
}

// Stopped as the stop hotkey does, and after a whole pass: no key and no
// button is left down on the server.
TEST_F(RepeatKeys, NoKeyOrButtonStaysDownAfterAPassOrAStop) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "whole pass");
        bool heldDuringThePass = false;
        if (stop) {
            StopOnceHeld(
                [&] {
                    return KeysDownOnServer(user_.display()) >= 4 &&
                           ButtonsDownOnServer(user_.display());
                },
                &heldDuringThePass);
        }
        EXPECT_EQ(Run(HeldKeysAndButton(stop ? 60000 : 50)), 1);
        if (stop) {
            EXPECT_TRUE(heldDuringThePass);
        }
        EXPECT_EQ(KeysDownOnServer(user_.display()), 0);
        EXPECT_EQ(ButtonsDownOnServer(user_.display()), 0u);
    }
}

}  // namespace
