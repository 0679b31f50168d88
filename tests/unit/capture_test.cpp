#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QSet>
#include <QStringList>

#include "engine/record/capture.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/record_command.h"
#include "tests/support/scoped_override.h"

namespace {

struct Kept {
    uint16_t kind;
    int16_t x, y, wheel;
    uint32_t delay;
    bool operator==(const Kept&) const = default;
};

std::vector<Kept> Captured(Capture& capture) {
    std::vector<Kept> out;
    const EventList& list = capture.List();
    for (int i = 0; i < list.Count(); ++i) {
        const RecordEvent& e = list[i];
        out.push_back({e.kind, e.x, e.y, e.wheel, e.delay});
    }
    return out;
}

MouseHookEvent Mouse(uint32_t message, int x, int y, uint32_t t, int16_t wheel = 0) {
    MouseHookEvent m;
    m.message = message;
    m.x = x;
    m.y = y;
    m.wheel = wheel;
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

TEST(DisplayScale, RoundsTheRatioUpToAMultipleOf24) {
    struct Case {
        int physical, logical, scale;
    } cases[] = {
        {1920, 1920, 96},   // 100 %
        {2400, 1920, 120},  // 1.25
        {2880, 1920, 144},  // 1.5
        {2112, 1920, 120},  // 1.1
        {3840, 1920, 192},  // 2.0
        {1000, 999, 96},    // 96.09 truncates to 96 first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayScaleFor(c.physical, c.logical), c.scale)
            << c.physical << "/" << c.logical;
    }
    EXPECT_EQ(DisplayScale(), 96);
}

TEST(Capture, DelaysAreTheGapsBetweenTheEventsOwnTimeStamps) {
    // Server time wraps at 2^32: the gap still comes out right.
    auto capture = std::make_unique<Capture>(96);
    capture->MouseHookProc(Mouse(MouseMessage::Move, 1, 2, 0xFFFFFFF0u));
    capture->MouseHookProc(Mouse(MouseMessage::Move, 3, 4, 0x10u));
    EXPECT_EQ(Captured(*capture), (std::vector<Kept>{{Move, 1, 2, 0, 0x20}, {Move, 3, 4, 0, 0}}));

    capture = std::make_unique<Capture>(96);
    capture->MouseHookProc(Mouse(MouseMessage::Move, 10, 20, 1000));
    capture->MouseHookProc(Mouse(MouseMessage::LeftDown, 10, 20, 1150));
    capture->MouseHookProc(Mouse(MouseMessage::LeftUp, 10, 20, 1150));
    capture->KeyboardHookProc(Key(KeyMessage::KeyDown, 0x41, 1400));
    EXPECT_EQ(Captured(*capture), (std::vector<Kept>{{Move, 10, 20, 0, 150},
                                                     {LeftDown, 10, 20, 0, 0},
                                                     {LeftUp, 10, 20, 0, 250},
                                                     {KeyDown, 0x41, 0, 0, 0}}));
}

TEST(Capture, MouseMessagesMapToKindsAndDoubleClicksAreDropped) {
    auto capture = std::make_unique<Capture>(96);
    const uint32_t messages[] = {
        MouseMessage::Move,
        MouseMessage::LeftDown,
        MouseMessage::LeftUp,
        MouseMessage::LeftDoubleClick,
        MouseMessage::RightDown,
        MouseMessage::RightUp,
        MouseMessage::RightDoubleClick,
        MouseMessage::MiddleDown,
        MouseMessage::MiddleUp,
        MouseMessage::MiddleDoubleClick,
        MouseMessage::Wheel,
        0x020B,  // extra button: outside the recorded range
        0x020E,  // horizontal wheel
    };
    uint32_t t = 0;
    for (uint32_t m : messages) {
        capture->MouseHookProc(
            Mouse(m, 5, 6, t, m == MouseMessage::Wheel ? int16_t(-120) : int16_t(7)));
        t += 10;
    }
    // Wheel keeps its delta; other kinds store 0. The dropped messages leave
    // their time in the gap.
    EXPECT_EQ(Captured(*capture), (std::vector<Kept>{{Move, 5, 6, 0, 10},
                                                     {LeftDown, 5, 6, 0, 10},
                                                     {LeftUp, 5, 6, 0, 20},
                                                     {RightDown, 5, 6, 0, 10},
                                                     {RightUp, 5, 6, 0, 20},
                                                     {MiddleDown, 5, 6, 0, 10},
                                                     {MiddleUp, 5, 6, 0, 20},
                                                     {Wheel, 5, 6, -120, 0}}));
}

TEST(Capture, KeysOfEveryMessageKeepTheirVirtualKey) {
    auto capture = std::make_unique<Capture>(96);
    capture->KeyboardHookProc(Key(KeyMessage::SysKeyDown, 0xA4, 0));
    capture->KeyboardHookProc(Key(KeyMessage::SysKeyDown, 0x41, 5));
    capture->KeyboardHookProc(Key(KeyMessage::SysKeyUp, 0x41, 9));
    capture->KeyboardHookProc(Key(KeyMessage::KeyUp, 0xA4, 12));
    capture->KeyboardHookProc(Key(0x0106, 0x41, 13));  // WM_SYSCHAR: not a key transition
    capture->KeyboardHookProc(Key(KeyMessage::KeyDown, 0x12345, 20));
    EXPECT_EQ(Captured(*capture), (std::vector<Kept>{{KeyDown, 0xA4, 0, 0, 5},
                                                     {KeyDown, 0x41, 0, 0, 4},
                                                     {KeyUp, 0x41, 0, 0, 3},
                                                     {KeyUp, 0xA4, 0, 0, 8},
                                                     {KeyDown, 0x2345, 1, 0, 0}}));
}

TEST(Capture, ScaledDisplayStoresLogicalPixels) {
    auto capture = std::make_unique<Capture>(120);  // 125 %
    capture->MouseHookProc(Mouse(MouseMessage::Move, 1000, 500, 0));
    capture->MouseHookProc(Mouse(MouseMessage::Move, 999, -5, 0));  // truncated toward zero
    EXPECT_EQ(Captured(*capture),
              (std::vector<Kept>{{Move, 800, 400, 0, 0}, {Move, 799, -4, 0, 0}}));
    capture = std::make_unique<Capture>(96);
    capture->MouseHookProc(Mouse(MouseMessage::Move, 1000, 500, 0));
    EXPECT_EQ(Captured(*capture), (std::vector<Kept>{{Move, 1000, 500, 0, 0}}));
}

TEST(Capture, RecordingGuardAdmitsOneRecordingAtATime) {
    RunGuard guard;  // the main window's, for its recordings
    ASSERT_TRUE(guard.Enter());
    EXPECT_FALSE(guard.Enter());
    EXPECT_TRUE(guard.Set());
    guard.Leave();
    EXPECT_FALSE(guard.Set());
    EXPECT_TRUE(guard.Enter());
    guard.Leave();
}

// Hooks that fail on demand and report what was installed.
class FakeHooks : public InputHooks {
  public:
    uint32_t mouseError = 0, keyboardError = 0;
    bool mouse = false, keyboard = false;
    MouseProc mouseProc;
    KeyProc keyProc;
    bool InstallMouseHook(MouseProc proc, uint32_t* error) override {
        if (mouseError) return *error = mouseError, false;
        mouseProc = std::move(proc);
        return mouse = true;
    }
    bool InstallKeyboardHook(KeyProc proc, uint32_t* error) override {
        if (keyboardError) return *error = keyboardError, false;
        keyProc = std::move(proc);
        return keyboard = true;
    }
    void RemoveMouseHook() override { mouse = false; }
    void RemoveKeyboardHook() override { keyboard = false; }
};

TEST(CaptureHooks, InstallRoutesBothHooksAndAFailureUndoesTheOther) {
    FakeHooks fake;
    const ScopedOverride hooks(&SetHooks, &fake);
    uint32_t error = 0;
    {
        Capture capture(96);
        ASSERT_TRUE(capture.InstallHooks(true, &error));
        EXPECT_TRUE(fake.mouse && fake.keyboard && capture.HooksInstalled());
        fake.mouseProc(Mouse(MouseMessage::Move, 1, 2, 0));
        fake.keyProc(Key(KeyMessage::KeyDown, 0x42, 30));
        EXPECT_EQ(Captured(capture),
                  (std::vector<Kept>{{Move, 1, 2, 0, 30}, {KeyDown, 0x42, 0, 0, 0}}));
        capture.RemoveHooks();
        EXPECT_FALSE(fake.mouse || fake.keyboard || capture.HooksInstalled());
    }
    {
        // Without the keyboard, and gone with its capture.
        Capture capture(96);
        ASSERT_TRUE(capture.InstallHooks(false, &error));
        EXPECT_TRUE(fake.mouse && !fake.keyboard);
    }
    EXPECT_FALSE(fake.mouse || fake.keyboard);

    Capture capture(96);
    fake.keyboardError = 3;
    EXPECT_FALSE(capture.InstallHooks(true, &error));
    EXPECT_EQ(error, 3u);
    EXPECT_FALSE(fake.mouse || fake.keyboard || capture.HooksInstalled());

    fake.mouseError = 2;
    EXPECT_FALSE(capture.InstallHooks(true, &error));
    EXPECT_EQ(error, 2u);
    EXPECT_FALSE(fake.mouse || fake.keyboard || capture.HooksInstalled());
}

TEST(ProposeRecordName, SkipsNamesWhoseFilesExist) {
    struct Case {
        int rows;
        QStringList files;
        const char* proposed;
    } cases[] = {
        {0, {}, "NewRecord1"},
        {3, {"NewRecord1", "NewRecord2", "NewRecord3"}, "NewRecord4"},
        {2, {"NewRecord3", "NewRecord4"}, "NewRecord5"},
        {2, {"NewRecord1", "NewRecord2"}, "NewRecord3"},  // lower names are not looked at
        {1, {"NewRecord2", "NewRecord4"}, "NewRecord3"},
    };
    for (const Case& c : cases) {
        const QSet<QString> files(c.files.begin(), c.files.end());
        EXPECT_EQ(ProposeRecordName(c.rows, [&](const QString& n) { return files.contains(n); }),
                  c.proposed)
            << c.rows << " " << c.files.join(",").toStdString();
    }
}

}  // namespace
