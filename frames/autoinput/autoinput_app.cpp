#include "frames/autoinput/autoinput_app.h"

#include <QApplication>

#include <cstdio>

#include "frames/autoinput/autoinput_window.h"
#include "platform/atomic_file.h"
#include "platform/backend.h"
#include "platform/folders.h"
#include "platform/input_seam.h"
#include "platform/quit_signals.h"
#include "resources/resources.h"
#include "ui/message_box.h"
#include "ui/window_forward.h"

namespace {
// The recorders' numbers for the same failures (frames/recorder/exit_status.h):
// one table of exit statuses for the suite.
constexpr int kExitNoDisplay = 1;
constexpr int kExitNoInputSupport = 2;
}  // namespace

AutoInputPaths& AutoInputFolders() {
    static AutoInputPaths paths;
    return paths;
}

void InitAutoInputFolders(const QString& programName) {
    AutoInputPaths& p = AutoInputFolders();
    p.programFolder = ProgramFolder();
    p.dataFolder = ConfigFolder() + QStringLiteral("/Velquin/") + programName;
    CreateFolderTree(p.dataFolder);
    // Temporaries of settings saves that were killed.
    RemoveStaleTemporaries(p.dataFolder);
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
    const SingleInstance::Claim claim = instance_.ClaimInstance();
    if (claim == SingleInstance::Claim::Failed) {
        // Without the lock one copy could not tell another: nothing runs.
        const QString text = QStringLiteral("%1 cannot start.\n%2")
                                 .arg(identity_.programName, instance_.FailureText());
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ShowClosingMessageBox(nullptr, text, kUnattendedBoxMs, MbIcon::Error);
        exitStatus_ = kNoPrivateFolderStatus;
        return false;
    }
    if (claim == SingleInstance::Claim::Second) {
        instance_.AskFirstToActivate();
        return false;
    }
    InitAutoInputFolders(identity_.programName);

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
    QObject::connect(&instance_, &SingleInstance::activationRequested, w,
                     [w] { BringWindowForward(w, false); });
    window->exec();
    return false;
}

DisplayNeeds AutoInputDisplayNeeds(const QString& programName, const QString& action) {
    return DisplayNeeds{programName, action, false};
}

int RunAutoInputProgram(int argc, char** argv, const AutoInputIdentity& identity,
                        const AutoInputDisplay& display, AutoInputApp::WindowFactory makeWindow) {
    if (!display.opened) {
        std::fprintf(stderr, "%s\n", display.missingText.toLocal8Bit().constData());
        return kExitNoDisplay;
    }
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
    int status = 0;
    {
        AutoInputApp theApp(identity, std::move(makeWindow));
        theApp.InitInstance();
        // A button a "Button Down" run left held goes up with the program.
        ReleaseHeldInput();
        status = theApp.ExitStatus();
    }
    if (BackendInstalled()) CurrentBackend().Ending(status);
    return status;
}
