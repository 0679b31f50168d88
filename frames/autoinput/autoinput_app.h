#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "frames/autoinput/autoinput_identity.h"
#include "frames/shell/program_instance.h"
#include "frames/shell/program_start.h"
#include "platform/program_folders.h"

class AutoInputWindow;

// The process-wide folders of an auto-input program, fixed at start-up.
ProgramFolders& AutoInputFolders();

// The application object of Fennick and Sapphel: one copy per user (a
// second copy brings the first one's window to the front, without restoring
// it when minimised, and leaves), the folders and the settings file, then
// the program's main window, initialised and run modally. A QApplication
// must exist.
class AutoInputApp {
  public:
    using WindowFactory = std::function<std::unique_ptr<AutoInputWindow>()>;

    AutoInputApp(const AutoInputIdentity& identity, WindowFactory makeWindow);
    ~AutoInputApp();
    AutoInputApp(const AutoInputApp&) = delete;
    AutoInputApp& operator=(const AutoInputApp&) = delete;

    // Always false: another copy runs, or the main window was shown and
    // closed.
    bool InitInstance();
    // 0, or StartStatus::NoPrivateFolder when the single-instance lock
    // could not be taken.
    int ExitStatus() const { return exitStatus_; }

  private:
    int exitStatus_ = 0;
    AutoInputIdentity identity_;
    WindowFactory makeWindow_;
    ProgramInstance instance_;
};

// The rest of an auto-input program's main() once its backend is installed:
// the shell's start-up (RunProgram; what the display lacks is shown in a box
// that closes by itself after 10 s) with the application object, and the
// release of input a run left held. Returns the exit code.
int RunAutoInputProgram(int argc, char** argv, const AutoInputIdentity& identity,
                        const DisplayStatus& display, AutoInputApp::WindowFactory makeWindow);
