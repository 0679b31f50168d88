#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/fake_shutdown.h"
#include "tests/support/test_app.h"

// End-to-end tests: the real programs on a private X server with a window
// manager; this process plays the user and observes the display.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // No test may ever power the machine off.
    FakeShutdown::Install();
    PrepareTestProcess();
    QApplication app(argc, argv);
    PrepareTestApplication();
    return RUN_ALL_TESTS();
}
