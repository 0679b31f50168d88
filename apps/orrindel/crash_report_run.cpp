#include "apps/orrindel/crash_report_run.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/backend.h"
#include "platform/crash_guard.h"
#include "platform/program_info.h"
#include "resources/resources.h"
#include "ui/error_dlg.h"

namespace {

// A report is a few kilobytes; anything past this is not one.
constexpr qsizetype kMaxReportBytes = 64 * 1024;

QByteArray ReadStandardInput() {
    QByteArray bytes;
    char buffer[4096];
    while (bytes.size() < kMaxReportBytes) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, qsizetype(n));
    }
    return bytes.left(kMaxReportBytes);
}

}  // namespace

int RunCrashReport(int argc, char** argv, Backend& backend) {
    struct stat in {};
    if (fstat(0, &in) != 0 || !S_ISFIFO(in.st_mode)) {
        std::fprintf(stderr,
                     "%s is used by %s itself: it shows the error report of a repeat run that "
                     "crashed.\n",
                     kCrashReportArgument, kOrrindelInfo.name);
        return 2;
    }
    const QByteArray report = ReadStandardInput();
    const QString support = argc >= 3 ? QString::fromUtf8(argv[2]) : QString();

    QCoreApplication::setApplicationName(QString::fromLatin1(kOrrindelInfo.executable));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kOrrindelInfo.executable));
    UseBackendQtPlatform(backend);
    QApplication app(argc, argv);
    InitVelquinResources();

    backend.ReleaseHeldInputOnDesktop();
    CErrorDlg dlg(support);
    dlg.SetReport(QString::fromUtf8(report));
    dlg.exec();
    // Anything pressed after the first release (the run's last event) goes too.
    backend.ReleaseHeldInputOnDesktop();
    return 0;
}
