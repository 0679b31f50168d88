#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/record/run_flags.h"
#include "engine/replay/replay.h"
#include "platform/clock.h"
#include "tests/support/fake_input.h"

// A pass leaves no button of its own down: whether it was stopped while a
// button was held or its record ends with one down, each such button is let
// go of (the physical one the pass pressed), and nothing else is.

namespace {

struct HeldCase {
    const char* what;
    std::vector<RecordEvent> events;
    bool swapped;
    bool stopInTheMiddle;                       // Stop set while the pass waits
    std::vector<InjectedButton> releasesAfter;  // injected after the last event played
    int playedButtons;                          // button calls the record itself makes before that
};

constexpr InjectedButton kLeftUp{MouseButton::Left, false};
constexpr InjectedButton kMiddleUp{MouseButton::Middle, false};
constexpr InjectedButton kRightUp{MouseButton::Right, false};

TEST(HeldButtons, APassLetsGoOfWhatItPressed) {
    const HeldCase cases[] = {
        {"stopped while the left button is held",
         {{LeftDown, 5, 5, 0, 5000}, {LeftUp, 5, 5, 0, 0}},
         false,
         true,
         {kLeftUp},
         1},
        {"stopped, swapped buttons: the physical right one",
         {{LeftDown, 5, 5, 0, 5000}, {LeftUp, 5, 5, 0, 0}},
         true,
         true,
         {kRightUp},
         1},
        {"a record ending with right and middle down",
         {{RightDown, 5, 5, 0, 1},
          {MiddleDown, 5, 5, 0, 1},
          {LeftDown, 5, 5, 0, 1},
          {LeftUp, 5, 5, 0, 0}},
         false,
         false,
         {kRightUp, kMiddleUp},
         4},
        {"a record that lets go of all it pressed",
         {{MiddleDown, 5, 5, 0, 1}, {Wheel, 5, 5, 120, 1}, {MiddleUp, 5, 5, 0, 0}},
         false,
         false,
         {},
         2},
        {"stopped before anything was pressed",
         {{Move, 5, 5, 0, 5000}, {LeftDown, 5, 5, 0, 0}},
         false,
         true,
         {},
         0},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeInput input;
        ReplayContext context;
        for (const RecordEvent& e : c.events) context.events.Append(e);
        context.factor = 1.0;
        PassPlayer player(c.swapped);
        std::thread stopper;
        if (c.stopInTheMiddle) {
            stopper = std::thread([&context] {
                SleepMs(150);
                context.flags.Stop = 1;
            });
        }
        const int64_t t0 = NowMs();
        player.PlayPass(context);
        if (stopper.joinable()) stopper.join();
        EXPECT_LT(NowMs() - t0, 3000);
        const std::vector<InjectedButton> buttons = InjectedButtons(input);
        ASSERT_EQ(buttons.size(), size_t(c.playedButtons) + c.releasesAfter.size());
        EXPECT_EQ(std::vector<InjectedButton>(buttons.begin() + c.playedButtons, buttons.end()),
                  c.releasesAfter);
    }
}

}  // namespace
