#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "frames/autoinput/autoinput_identity.h"
#include "platform/backend.h"
#include "platform/single_instance.h"

class AutoInputWindow;

// The status Fennick and Sapphel end with when the folder of their
// single-instance lock is not the user's private one (as the recorders).
inline constexpr int kNoPrivateFolderStatus = 7;

// The process-wide paths of an auto-input program, fixed at start-up.
struct AutoInputPaths {
    QString programFolder;       // folder of the executable, no trailing "/"
    QString dataFolder;          // <config>/Velquin/<program name>
    QString settingsFile;        // <data folder>/conf.ini (not created at start)
    QString recorderExecutable;  // <program folder>/orrindel, whose version the update check reads
};
AutoInputPaths& AutoInputFolders();

// Fills AutoInputFolders() for the program and creates the data folder with
// every missing parent (failures are silent).
void InitAutoInputFolders(const QString& programName);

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
    // 0, or kNoPrivateFolderStatus when the single-instance lock could not
    // be taken.
    int ExitStatus() const { return exitStatus_; }

  private:
    int exitStatus_ = 0;
    AutoInputIdentity identity_;
    WindowFactory makeWindow_;
    SingleInstance instance_;
};

// What the display offers the program, as its main found it before Qt
// started (StartBackend): whether it could be opened, and the text of what
// it lacks (empty when it offers all the program needs).
using AutoInputDisplay = DisplayStatus;

// What a program that only injects needs of the display: action names what
// it does in the texts ("click", "press keys").
DisplayNeeds AutoInputDisplayNeeds(const QString& programName, const QString& action);

// The rest of an auto-input program's main() once its backend is installed:
// without a display it prints why and returns 1; else it starts Qt,
// loads the compiled-in resources, names message boxes after the program,
// shows what the display lacks (returning 2; the box closes by itself after
// 10 s), or runs the application object. Returns the exit code.
int RunAutoInputProgram(int argc, char** argv, const AutoInputIdentity& identity,
                        const AutoInputDisplay& display, AutoInputApp::WindowFactory makeWindow);
