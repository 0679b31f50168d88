#include "frames/recorder/recorder_app.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/program_folders.h"
#include "platform/quit_signals.h"
#include "ui/message_box.h"

#include <cstdio>

void InitRecorderFolders(const QString& programName, OsVersion os) {
    RecorderFolders& f = Folders();
    static_cast<ProgramFolders&>(f) = MakeProgramFolders(programName);
    f.osMajor = os.major;
    f.osMinor = os.minor;

    const QString configured =
        ProfileGetString(QString::fromLatin1(kSectionOption),
                         QString::fromLatin1(kKeyRecordDirectory), QString(), f.settingsFile);
    if (!configured.isEmpty()) {
        f.recordsFolder = configured;
        RemoveStaleTemporaries(f.recordsFolder);
        return;
    }
    f.recordsFolder = DocumentsFolder() + QStringLiteral("/Velquin/Records");
    RemoveStaleTemporaries(f.recordsFolder);
    // The sample record is kept on OS version 5.1 only (kernel 5.1 here).
    if (!Identity().sampleRecordName.isEmpty() && !(os.major == 5 && os.minor == 1))
        QFile::remove(f.recordsFolder + QLatin1Char('/') + Identity().sampleRecordName);
}

namespace {
RecorderApp* g_app = nullptr;
}  // namespace

RecorderApp::RecorderApp() : instance_(Identity()) {
    g_app = this;
}

RecorderApp::~RecorderApp() {
    if (g_app == this) g_app = nullptr;
}

RecorderApp* RecorderApp::Current() {
    return g_app;
}

bool RecorderApp::InitInstance() {
    // One copy per user; a second one asks the first to bring its window
    // forward and leaves, with no other effect. A second one with a command
    // line (a scheduler's start) fails instead: the first copy's window holds
    // the user's own settings and work, so the run is not handed to it.
    const SingleInstance::Claim claim = instance_.Claim();
    if (claim == SingleInstance::Claim::Failed) {
        ReportStartFailure(nullptr, instance_.StartFailureText(), ExitStatus::NoPrivateFolder,
                           MbIcon::Error);
        return false;
    }
    if (claim == SingleInstance::Claim::Second) {
        const QString commandLine = ProgramCommandLine();
        if (commandLine.isEmpty()) {
            // A start never ends without a trace: when the other copy does
            // not answer, the user is told why nothing else happens.
            if (!instance_.AskFirstToActivate()) {
                const QString program = Identity().programName;
                const QString text =
                    QStringLiteral(
                        "%1 is already running, but it does not respond.\nClose it and "
                        "start %1 again.")
                        .arg(program);
                std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
                ShowClosingMessageBox(nullptr, text, kUnattendedBoxMs);
            }
        } else {
            ReportStartFailure(nullptr,
                               QStringLiteral("%1 is already running, so \"%2\" was not "
                                              "repeated.\nClose %1 or let its run end, then "
                                              "start it again.")
                                   .arg(Identity().programName, commandLine),
                               ExitStatus::AnotherCopy);
        }
        return false;
    }
    // No privilege to enable: XTest injects as the user, without root.
    // The OS version and the folders.
    InitRecorderFolders(Identity().dataFolderName, CurrentOsVersion());

    // The desktop's dialog font at 9 points, and its bold.
    dialogFont_ = QApplication::font();
    dialogFont_.setPointSize(9);
    boldFont_ = dialogFont_;
    boldFont_.setBold(true);

    // Qt's widgets need no registration; the local socket named after the
    // window class is how a second copy finds this one. The main window runs
    // modally and comes forward when a second copy asks.
    RecorderWindow dlg;
    const QString commandLine = ProgramCommandLine();
    // An interactive start grabs its hotkeys once the window is on the
    // screen; a command-line start (maybe never shown) grabs them at once.
    if (commandLine.isEmpty()) dlg.GrabHotkeysAfterFirstPaint();
    // A first start (no settings file yet) on a desktop whose own shortcuts
    // take the default hotkeys is offered free ones; a person is there to
    // answer only when no command line started the program.
    if (commandLine.isEmpty() && EngineIdentity().hotkeysFromSettings &&
        !QFileInfo::exists(Folders().settingsFile))
        dlg.OfferFreeHotkeysAtFirstGrab();
    // Asked to end from outside (logout, kill, Ctrl + C): closed as by its
    // close box, so a run stops and lets go of what it pressed and a
    // recording is still offered for saving. Before a command line's run.
    // A box or dialog open meanwhile goes first, so nothing keeps the program;
    // a command line's run ends with a status telling the signal.
    CallOnQuitRequest(&dlg, [&dlg, commandLine](int signal) {
        if (!commandLine.isEmpty()) SetProgramExitStatus(ExitStatus::OfQuitSignal(signal));
        EndModalWindowsForQuit(&dlg);
        dlg.reject();
    });
    if (!InitMainWindow(&dlg, commandLine)) return false;
    instance_.BringForwardOnRequest(&dlg);
    // Hiding a modal dialog ends its loop, and recording and repeating hide
    // the window while they run: the loop is entered again until the window
    // is really closed.
    bool closed = false;
    QObject::connect(&dlg, &QDialog::finished, [&closed] { closed = true; });
    while (!closed) dlg.exec();
    return false;
}
