#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include "tests/support/fake_shutdown.h"
#include "tests/support/test_app.h"
#include "ui/version_reply.h"

// The main of every test program. Unit tests get a core application (for
// Qt's file and string services) and no X server; gui and e2e tests
// (VELQUIN_TEST_WIDGETS) a QApplication on the runner's private X server,
// where an e2e test plays the user of the real programs and observes the
// display. The runner has given each test its own HOME.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // No test may ever power the machine off.
    FakeShutdown::Install();
    PrepareTestProcess();
    // Test programs live outside the program folder; the update check's
    // network module is the one built there.
    SetUpdateModuleFolder(QStringLiteral(VELQUIN_PROGRAM_DIR));
#if VELQUIN_TEST_WIDGETS
    QApplication app(argc, argv);
    PrepareTestApplication();
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
