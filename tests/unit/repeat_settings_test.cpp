#include <gtest/gtest.h>

#include "engine/replay/repeat_settings.h"

namespace {

TEST(RepeatSettings, DurationAndDelay) {
    RepeatSettings s;
    EXPECT_EQ(DurationMs(s), 60000u);  // 1 minute by default
    s.duration = 500;
    s.durationUnit = DurationUnitFromIndex(0);
    EXPECT_EQ(DurationMs(s), 500u);
    s.duration = 10000000;
    s.durationUnit = DurationUnitFromIndex(3);
    EXPECT_EQ(DurationMs(s), 36000000000000ull);  // beyond 32 bits
    EXPECT_EQ(DurationUnitFromIndex(-1), DurationUnit::Minute);
    EXPECT_EQ(DurationUnitFromIndex(4), DurationUnit::Minute);

    s.delayHours = 1;
    s.delayMinutes = 2;
    s.delaySeconds = 3;
    EXPECT_EQ(DelaySeconds(s), 0);  // delay off
    s.delayOn = true;
    EXPECT_EQ(DelaySeconds(s), 3723);
}

}  // namespace
