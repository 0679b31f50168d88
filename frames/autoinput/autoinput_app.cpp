#include "frames/autoinput/autoinput_app.h"

#include "frames/autoinput/autoinput_window.h"
#include "platform/input_seam.h"
#include "platform/quit_signals.h"
#include "ui/message_box.h"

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
        TellStartFailure(StartNotices::Waiting, instance_.StartFailureText(), MbIcon::Error);
        exitStatus_ = StartStatus::NoPrivateFolder;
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

int RunAutoInputProgram(int argc, char** argv, const AutoInputIdentity& identity,
                        const DisplayStatus& display, AutoInputApp::WindowFactory makeWindow) {
    return RunProgram(argc, argv, identity, display, StartNotices::Waiting, [&] {
        AutoInputApp theApp(identity, std::move(makeWindow));
        theApp.InitInstance();
        // A button a "Button Down" run left held goes up with the program.
        ReleaseHeldInput();
        return theApp.ExitStatus();
    });
}
