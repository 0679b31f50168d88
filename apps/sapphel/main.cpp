#include <QApplication>

#include <cstdio>

#include "apps/sapphel/sapphel_app.h"
#include "platform/message_box.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "resources/resources.h"

namespace {

QString MissingSupportText(const XInputSupport& support) {
    if (!support.displayOpened)
        return QStringLiteral(
                   "Sapphel cannot open the X display \"%1\". It needs an X11 session (or "
                   "Xwayland) to press keys.")
            .arg(support.displayName);
    return QStringLiteral(
               "Sapphel cannot press keys on this display: the X server lacks the %1 "
               "extension%2.")
        .arg(support.missing.join(QStringLiteral(" and ")),
             support.missing.size() > 1 ? QStringLiteral("s") : QString());
}

}  // namespace

int main(int argc, char** argv) {
    InitX11Threads();
    // Checked before Qt opens the display, which would abort without one.
    const XInputSupport support = CheckXInputSupport();
    if (!support.displayOpened) {
        std::fprintf(stderr, "%s\n", MissingSupportText(support).toLocal8Bit().constData());
        return 1;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    SetDefaultMessageBoxCaption(QStringLiteral("Sapphel"));
    InitVelquinResources();
    if (!support.ok()) {
        const QString text = MissingSupportText(support);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ShowMessageBox(nullptr, text, MbButtons::Ok, MbIcon::Error);
        return 1;
    }
    SapphelApp theApp;
    theApp.InitInstance();
    return 0;
}
