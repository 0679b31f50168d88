#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <vector>

#include "engine/record/record_session.h"
#include "platform/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_input.h"
#include "tests/support/scoped_override.h"

// A recording on a fake host and the fake clock, with hooks the test feeds.

namespace {

class FeedHooks : public InputHooks {
  public:
    uint32_t mouseError = 0;
    MouseProc mouse;
    KeyProc keyboard;
    bool InstallMouseHook(MouseProc proc, uint32_t* error) override {
        if (mouseError) return *error = mouseError, false;
        mouse = std::move(proc);
        return true;
    }
    bool InstallKeyboardHook(KeyProc proc, uint32_t* error) override {
        (void)error;
        keyboard = std::move(proc);
        return true;
    }
    void RemoveMouseHook() override { mouse = nullptr; }
    void RemoveKeyboardHook() override { keyboard = nullptr; }
};

class FakeRecordHost : public RecordHost {
  public:
    // What the user does while the recording runs, at each look of its loop.
    std::function<void(RunFlags&)> user;
    bool stopByHotkey = false;
    QStringList calls;
    EventList saved;

    void HideForRecording() override { calls << "hide"; }
    void TellHookFailure(uint32_t error) override {
        calls << QString("hook failure %1").arg(error);
    }
    void OpenStopWindow(RunFlags& flags) override {
        calls << "stop window";
        flags_ = &flags;
    }
    bool CloseStopWindow() override { return stopByHotkey; }
    void RunUntil(int intervalMs, const std::function<bool()>& check) override {
        do {
            SleepMs(unsigned(intervalMs));
            if (user) user(*flags_);
        } while (!check());
    }
    void BringBack() override { calls << "back"; }
    bool CloseRequested() override { return false; }
    void TellIdleCancel() override { calls << "idle"; }
    void OfferSave(const EventList& events) override {
        calls << "save";
        saved = events;
    }
    void RecordingOver() override { calls << "over"; }

  private:
    RunFlags* flags_ = nullptr;
};

MouseHookEvent Move(int x, int y, uint32_t t) {
    MouseHookEvent m;
    m.message = MouseMessage::Move;
    m.x = x;
    m.y = y;
    m.timeMs = t;
    return m;
}

KeyHookEvent Key(uint32_t message, uint32_t vk, uint32_t t) {
    KeyHookEvent k;
    k.message = message;
    k.vk = vk;
    k.timeMs = t;
    return k;
}

class RecordSessionTest : public testing::Test {
  protected:
    // The start hotkey is still held as the recording starts.
    void SetUp() override { input_.SetKeyDown(0x70, true); }
    RecordSessionSettings Settings() const {
        RecordSessionSettings s;
        s.startHotkey = HotkeyValue{0x70, 0};  // F1
        s.stopHotkey = HotkeyValue{0x71, 0};   // F2
        return s;
    }

    FakeClock clock_;
    FakeInput input_;
    FeedHooks hooks_;
    const ScopedOverride installed_{&SetHooks, &hooks_};
    FakeRecordHost host_;
};

// Stopped by the stop hotkey: the capture is offered without the start
// hotkey's release at its head nor the stop hotkey's press at its tail.
TEST_F(RecordSessionTest, AStoppedRecordingIsOfferedWithoutTheHotkeysKeystrokes) {
    int looks = 0;
    host_.stopByHotkey = true;
    host_.user = [&](RunFlags& flags) {
        if (++looks == 1) {
            hooks_.keyboard(Key(KeyMessage::KeyUp, 0x70, 0));  // the start hotkey let go
            hooks_.mouse(Move(10, 20, 100));
            hooks_.mouse(Move(30, 40, 150));
            hooks_.keyboard(Key(KeyMessage::KeyDown, 0x71, 400));  // the stop hotkey
            flags.Stop = 1;
        }
    };
    RecordSession session(Settings());
    session.Run(host_);
    EXPECT_EQ(host_.calls, (QStringList{"hide", "stop window", "back", "save", "over"}));
    ASSERT_EQ(host_.saved.Count(), 2);
    EXPECT_EQ(host_.saved[0].x, 10);
    EXPECT_EQ(host_.saved[0].delay, 50u);
    EXPECT_EQ(host_.saved[1].x, 30);
    EXPECT_FALSE(hooks_.mouse || hooks_.keyboard);  // the hooks went with the loop
}

// Nothing but the start hotkey's release in the first 5 seconds: the
// recording ends by itself and says why; nothing is offered.
TEST_F(RecordSessionTest, NothingInTheFirstFiveSecondsEndsTheRecording) {
    const int64_t t0 = NowMs();
    host_.user = [&](RunFlags&) {
        if (NowMs() - t0 == 50) hooks_.keyboard(Key(KeyMessage::KeyUp, 0x70, 0));
    };
    RecordSession session(Settings());
    session.Run(host_);
    EXPECT_EQ(host_.calls, (QStringList{"hide", "stop window", "back", "over", "idle"}));
    EXPECT_GT(NowMs() - t0, 5000);
    EXPECT_LT(NowMs() - t0, 5200);
}

// The hooks cannot be had: the box says so with their code, and the window
// comes back.
TEST_F(RecordSessionTest, AHookFailureIsToldAndTheWindowComesBack) {
    hooks_.mouseError = 0x2B;
    RecordSession session(Settings());
    session.Run(host_);
    EXPECT_EQ(host_.calls, (QStringList{"hide", "hook failure 43", "over", "back"}));
}

}  // namespace
