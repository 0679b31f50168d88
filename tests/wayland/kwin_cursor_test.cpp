// The pointer's place read from KWin through a script of its own (no
// dialog), on a KWin of the test's own: where the user's mouse put it, on
// either output, each read anew.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>

#include <memory>
#include <string>
#include <thread>

#include "platform/wayland/kwin_cursor.h"
#include "platform/wayland/kwin_injector.h"
#include "tests/support/wayland_kwin.h"

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "kwin_cursor_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TEST(KWinCursor, ReadsWhereTheUsersMouseLeftThePointer) {
    App();
    HeadlessKWin kwin;
    HeadlessKWin::Options options;
    options.outputs = 2;
    options.globalShortcuts = true;
    options.entries = {
        {"velquin-kwin-test.desktop",
         HeadlessKWin::FakeInputEntry("Velquin test", HeadlessKWin::OwnExecutable())}};
    std::string reason;
    if (!kwin.Start(options, &reason)) GTEST_SKIP() << "no KWin here: " << reason;
    const QString name = QStringLiteral("kwin-cursor-test");
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(kwin.BusAddress()), name);
        ASSERT_TRUE(KWinCursor::Offered(bus));
        std::string error;
        std::unique_ptr<KWinInjector> mouse =
            KWinInjector::Connect(kwin.Display().c_str(), "us", &error);
        ASSERT_TRUE(mouse) << error;
        for (const QPoint& p : {QPoint(321, 123), QPoint(1900, 700), QPoint(0, 799)}) {
            mouse->MoveTo(p.x(), p.y());
            ASSERT_TRUE(mouse->Sync());
            QPoint at;
            ASSERT_TRUE(KWinCursor::Read(&at, 5000, bus)) << kwin.Log();
            EXPECT_EQ(at, p);
        }
        // From another thread than the application's, as a run reads it.
        mouse->MoveTo(640, 400);
        ASSERT_TRUE(mouse->Sync());
        QPoint at;
        bool read = false;
        std::thread([&] { read = KWinCursor::Read(&at, 5000, bus); }).join();
        EXPECT_TRUE(read);
        EXPECT_EQ(at, QPoint(640, 400));
    }
    QDBusConnection::disconnectFromBus(name);
}

}  // namespace
