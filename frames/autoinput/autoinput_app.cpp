#include "frames/autoinput/autoinput_app.h"

#include <QApplication>

#include <cstdio>

#include "frames/autoinput/autoinput_window.h"
#include "platform/folders.h"
#include "platform/quit_signals.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "resources/resources.h"
#include "ui/window_forward.h"
#include "ui/message_box.h"

AutoInputPaths& AutoInputFolders() {
    static AutoInputPaths paths;
    return paths;
}

void InitAutoInputFolders(const QString& programName) {
    AutoInputPaths& p = AutoInputFolders();
    p.programFolder = ProgramFolder();
    p.dataFolder = ConfigFolder() + QStringLiteral("/Velquin/") + programName;
    CreateFolderTree(p.dataFolder);
    // The profile functions create the file on the first write.
    p.settingsFile = p.dataFolder + QStringLiteral("/conf.ini");
    p.recorderExecutable = p.programFolder + QStringLiteral("/orrindel");
}

AutoInputApp::AutoInputApp(const AutoInputIdentity& identity, WindowFactory makeWindow)
    : identity_(identity),
      makeWindow_(std::move(makeWindow)),
      instance_(identity.mutexName, identity.windowClass) {}

AutoInputApp::~AutoInputApp() = default;

bool AutoInputApp::InitInstance() {
    // One copy per user; a second one brings the first one's window forward
    // as it is (a minimised window stays minimised) and leaves.
    if (instance_.ClaimInstance() == SingleInstance::Claim::Second) {
        instance_.AskFirstToActivate();
        return false;
    }
    InitAutoInputFolders(identity_.programName);

    std::unique_ptr<AutoInputWindow> window = makeWindow_();
    window->InitDialog();
    // Asked to end from outside (logout, kill, Ctrl+C): closed as by its
    // close box, so a run ends and lets go of what it pressed.
    AutoInputWindow* w = window.get();
    CallOnQuitRequest(w, [w] { w->close(); });
    QObject::connect(&instance_, &SingleInstance::activationRequested, w,
                     [w] { BringWindowForward(w, false); });
    window->exec();
    return false;
}

namespace {

QString MissingSupportText(const QString& program, const XInputSupport& support) {
    if (!support.displayOpened)
        return QStringLiteral(
                   "%1 cannot open the X display \"%2\". It needs an X11 session (or "
                   "Xwayland) to send input.")
            .arg(program, support.displayName);
    return QStringLiteral(
               "%1 cannot send input on this display: the X server lacks the XTEST "
               "extension.")
        .arg(program);
}

}  // namespace

int RunAutoInputProgram(int argc, char** argv, const AutoInputIdentity& identity,
                        AutoInputApp::WindowFactory makeWindow) {
    InitX11Threads();
    InstallX11Backend();
    // Checked before Qt opens the display, which would abort without one.
    XInputSupport support = CheckXInputSupport();
    // Only injection is needed: these programs never capture input.
    support.missing.removeAll(QStringLiteral("RECORD"));
    if (!support.displayOpened) {
        std::fprintf(stderr, "%s\n",
                     MissingSupportText(identity.programName, support).toLocal8Bit().constData());
        return 1;
    }
    // Windows, hotkeys and injection all live on the X display, also in a
    // Wayland session (through Xwayland).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Window titles stand as each window gives them: no display name for Qt
    // to append; message boxes take the program's name as their caption.
    SetDefaultMessageBoxCaption(identity.programName);
    InitVelquinResources();
    if (!support.ok()) {
        const QString text = MissingSupportText(identity.programName, support);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ShowMessageBox(nullptr, text, MbButtons::Ok, MbIcon::Error);
        return 1;
    }
    AutoInputApp theApp(identity, std::move(makeWindow));
    theApp.InitInstance();
    return 0;
}
