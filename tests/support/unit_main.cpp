#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/fake_shutdown.h"
#include "tests/support/test_app.h"

// Unit tests: a core application (for Qt's file and string services), no
// X server. The runner has given the test its own HOME.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // No test may ever power the machine off.
    FakeShutdown::Install();
    PrepareTestProcess();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
