#include "frames/autoinput/autoinput_app.h"

#include <QApplication>

#include <cstdio>

#include "frames/autoinput/autoinput_window.h"
#include "platform/input_seam.h"
#include "platform/quit_signals.h"
#include "resources/resources.h"
#include "ui/message_box.h"

namespace {
// The recorders' numbers for the same failures (frames/recorder/exit_status.h):
// one table of exit statuses for the suite.
constexpr int kExitNoDisplay = 1;
constexpr int kExitNoInputSupport = 2;
}  // namespace

ProgramFolders& AutoInputFolders() {
    static ProgramFolders folders;
    return folders;
}

AutoInputApp::AutoInputApp(const AutoInputIdentity& identity, WindowFactory makeWindow)
    : identity_(identity), makeWindow_(std::move(makeWindow)), instance_(identity) {}

AutoInputApp::~AutoInputApp() = default;

bool AutoInputApp::InitInstance() {
    // One copy per user; a second one brings the first one's window forward
    // as it is (a minimised window stays minimised) and leaves.
    const SingleInstance::Claim claim = instance_.Claim();
    if (claim == SingleInstance::Claim::Failed) {
        const QString text = instance_.StartFailureText();
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ShowClosingMessageBox(nullptr, text, kUnattendedBoxMs, MbIcon::Error);
        exitStatus_ = kNoPrivateFolderStatus;
        return false;
    }
    if (claim == SingleInstance::Claim::Second) {
        instance_.AskFirstToActivate();
        return false;
    }
    AutoInputFolders() = MakeProgramFolders(identity_.dataFolderName);

    std::unique_ptr<AutoInputWindow> window = makeWindow_();
    window->InitDialog();
    AutoInputWindow* w = window.get();
    // Asked to end from outside (logout, kill, Ctrl + C): closed as by its
    // close box, so a run ends and lets go of what it pressed.
    // A box or dialog open meanwhile goes first, so nothing keeps the program.
    CallOnQuitRequest(w, [w](int) {
        EndModalWindowsForQuit(w);
        w->close();
    });
    instance_.BringForwardOnRequest(w);
    window->exec();
    return false;
}

AutoInputDisplay DescribeAutoInputDisplay(const QString& programName, const QString& action,
                                          bool opened, const QString& displayName,
                                          const QStringList& missing) {
    AutoInputDisplay display;
    display.opened = opened;
    if (!opened) {
        display.missingText = QStringLiteral(
                                  "%1 cannot open the X display \"%2\". It needs an X11 "
                                  "session (or Xwayland) to %3.")
                                  .arg(programName, displayName, action);
    } else if (missing.contains(QStringLiteral("XTEST"))) {
        display.missingText = QStringLiteral(
                                  "%1 cannot %2 on this display: the X server lacks the XTEST "
                                  "extension, which injects input.")
                                  .arg(programName, action);
    }
    return display;
}

int RunAutoInputProgram(int argc, char** argv, const AutoInputIdentity& identity,
                        const AutoInputDisplay& display, AutoInputApp::WindowFactory makeWindow) {
    if (!display.opened) {
        std::fprintf(stderr, "%s\n", display.missingText.toLocal8Bit().constData());
        return kExitNoDisplay;
    }
    // Windows, hotkeys and injection all live on the X display, also in a
    // Wayland session (through Xwayland).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Window titles stand as each window gives them: no display name for Qt
    // to append; message boxes take the program's name as their caption.
    SetDefaultMessageBoxCaption(identity.programName);
    InitVelquinResources();
    if (!display.missingText.isEmpty()) {
        std::fprintf(stderr, "%s\n", display.missingText.toLocal8Bit().constData());
        ShowClosingMessageBox(nullptr, display.missingText, kUnattendedBoxMs);
        return kExitNoInputSupport;
    }
    AutoInputApp theApp(identity, std::move(makeWindow));
    theApp.InitInstance();
    // A button a "Button Down" run left held goes up with the program.
    ReleaseHeldInput();
    return theApp.ExitStatus();
}
