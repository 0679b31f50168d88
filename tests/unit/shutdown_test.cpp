#include <gtest/gtest.h>

#include "platform/shutdown.h"
#include "tests/support/fake_shutdown.h"

namespace {

// Test programs start with the fake in place: a request never reaches the
// system, and a refusal comes back as false.
TEST(Shutdown, TestProcessesUseTheFake) {
    FakeShutdown::Reset();
    EXPECT_TRUE(ShutDownComputer());
    FakeShutdown::SetResult(false);
    EXPECT_FALSE(ShutDownComputer());
    EXPECT_EQ(FakeShutdown::Calls(), 2);
    FakeShutdown::Reset();
}

}  // namespace
