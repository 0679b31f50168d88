#include <gtest/gtest.h>

#include "platform/clock.h"

// The engines' waits rely on a monotonic clock that sleeps at least as long
// as asked.
TEST(Clock, SleepsAtLeastTheRequestedTime) {
    const int64_t start = NowUs();
    SleepMs(3);
    EXPECT_GE(NowUs() - start, 3000);
    const int64_t deadline = NowUs() + 2000;
    SleepUntilUs(deadline);
    EXPECT_GE(NowUs(), deadline);
    EXPECT_EQ(NowMs(), NowUs() / 1000);
}
