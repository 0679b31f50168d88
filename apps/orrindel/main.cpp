#include <QApplication>

#include <cstdio>

#include "apps/orrindel/orrindel_identity.h"
#include "frames/recorder/recorder_app.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "resources/resources.h"
#include "ui/message_box.h"

namespace {

QString MissingSupportText(const XInputSupport& support) {
    if (!support.displayOpened)
        return QStringLiteral(
                   "Orrindel cannot open the X display \"%1\". It needs an X11 "
                   "session (or Xwayland) to record and repeat input.")
            .arg(support.displayName);
    return QStringLiteral(
               "Orrindel cannot record and repeat input on this display: the X server "
               "lacks the %1 extension%2 (%3).")
        .arg(support.missing.join(QStringLiteral(" and ")),
             support.missing.size() > 1 ? QStringLiteral("s") : QString(),
             QStringLiteral("XTEST injects input, RECORD captures it"));
}

}  // namespace

int main(int argc, char** argv) {
    if (HandleInfoArguments(argc, argv, kOrrindelInfo)) return 0;
    InitX11Threads();
    InstallX11Backend();
    SetRecorderIdentity(OrrindelIdentity());
    // Checked before Qt opens the display, which would abort without one.
    const XInputSupport support = CheckXInputSupport();
    if (!support.displayOpened) {
        std::fprintf(stderr, "%s\n", MissingSupportText(support).toLocal8Bit().constData());
        return 1;
    }

    // Windows, hotkeys, capture and injection all live on the X display,
    // also in a Wayland session (through Xwayland).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Window titles stand as each window gives them: no display name for Qt
    // to append; message boxes take the program's name as their caption.
    SetDefaultMessageBoxCaption(Identity().programName);
    InitVelquinResources();
    if (!support.ok()) {
        const QString text = MissingSupportText(support);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ShowMessageBox(nullptr, text, MbButtons::Ok, MbIcon::Error);
        return 1;
    }

    RecorderApp theApp;
    theApp.InitInstance();
    return 0;
}
