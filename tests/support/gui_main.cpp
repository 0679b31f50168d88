#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/fake_shutdown.h"
#include "tests/support/test_app.h"

// Widget tests: a real QApplication on the runner's private X server.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // No test may ever power the machine off.
    FakeShutdown::Install();
    PrepareTestProcess();
    QApplication app(argc, argv);
    PrepareTestApplication();
    return RUN_ALL_TESTS();
}
