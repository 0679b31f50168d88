#include <gtest/gtest.h>

#include "engine/record/run_flags.h"
#include "engine/replay/repeat_rules.h"

namespace {

TEST(RepeatRules, PassCountByMode) {
    RepeatSettings s;
    s.count = 7;
    EXPECT_EQ(PassCount(s), 1u);
    s.mode = RepeatMode::Times;
    EXPECT_EQ(PassCount(s), 7u);
    s.count = 0;
    EXPECT_EQ(PassCount(s), 0u);
    s.mode = RepeatMode::ForTime;
    EXPECT_EQ(PassCount(s), kUnlimitedPasses);
}

TEST(RepeatRules, StatusTexts) {
    EXPECT_EQ(PassStatusText(3, 1, QTime(14, 5, 9)), "Repeat 3 times, current 1");
    EXPECT_EQ(PassStatusText(3, 3, QTime(14, 5, 9)), "Repeat 3 times, current 3");
    EXPECT_EQ(PassStatusText(kUnlimitedPasses, 1, QTime(14, 5, 9)),
              "Started at 14:05:09, current 1");
    EXPECT_EQ(PassStatusText(kUnlimitedPasses, 12, QTime(0, 0, 0)),
              "Started at 00:00:00, current 12");
}

TEST(RepeatRules, RandomDelayStaysBelowTheSetDelay) {
    // rand() gives 0..32767: every value of one cycle and beyond it.
    uint32_t most = 0;
    for (uint32_t r = 0; r < 32768; ++r) {
        ASSERT_EQ(RandomDelaySeconds(1, r), 0u) << r;
        const uint32_t d = RandomDelaySeconds(10, r);
        ASSERT_LE(d, 9u) << r;
        most = std::max(most, d);
        ASSERT_EQ(RandomDelaySeconds(0, r), 0u);
    }
    EXPECT_EQ(most, 9u);
    EXPECT_EQ(RandomDelaySeconds(10, 5000), 5u);
    EXPECT_EQ(RandomDelaySeconds(10, 15000), 5u);  // taken mod 10000
}

TEST(RepeatRules, RecordLengthSumsTheDelays) {
    EventList events;
    EXPECT_EQ(RecordLength(events), 0u);
    events.Append({Move, 1, 1, 0, 10});
    events.Append({LeftDown, 1, 1, 0, 5});
    events.Append({LeftUp, 1, 1, 0, 0});
    EXPECT_EQ(RecordLength(events), 15u);
}

TEST(RepeatRules, OneRunAtATime) {
    RunGuard guard;  // the main window's, for its repeat runs
    ASSERT_TRUE(guard.Enter());
    EXPECT_TRUE(guard.Set());
    EXPECT_FALSE(guard.Enter());
    guard.Leave();
    EXPECT_FALSE(guard.Set());
    EXPECT_TRUE(guard.Enter());
    guard.Leave();
}

}  // namespace
