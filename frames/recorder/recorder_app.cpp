#include "frames/recorder/recorder_app.h"

#include <QApplication>
#include <QFile>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/recorder_window.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "ui/window_forward.h"

void InitRecorderFolders(const QString& programName, OsVersion os) {
    RecorderFolders& f = Folders();
    f.osMajor = os.major;
    f.osMinor = os.minor;
    f.programFolder = ProgramFolder();
    f.dataFolder = ConfigFolder() + QStringLiteral("/Velquin/") + programName;
    CreateFolderTree(f.dataFolder);
    // The profile functions create the file on the first write.
    f.settingsFile = f.dataFolder + QStringLiteral("/conf.ini");

    const QString configured =
        ProfileGetString(QString::fromLatin1(kSectionOption),
                         QString::fromLatin1(kKeyRecordDirectory), QString(), f.settingsFile);
    if (!configured.isEmpty()) {
        f.recordsFolder = configured;
        return;
    }
    f.recordsFolder = DocumentsFolder() + QStringLiteral("/Velquin/Records");
    // The sample record is kept on OS version 5.1 only (kernel 5.1 here).
    if (!(os.major == 5 && os.minor == 1))
        QFile::remove(f.recordsFolder + QLatin1Char('/') + Identity().sampleRecordName);
}

namespace {
RecorderApp* g_app = nullptr;
}  // namespace

RecorderApp::RecorderApp() : instance_(Identity().lockName, Identity().serverName) {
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
    // forward and leaves, with no other effect.
    if (instance_.ClaimInstance() == SingleInstance::Claim::Second) {
        instance_.AskFirstToActivate();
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
    InitMainWindow(&dlg, commandLine);
    const bool restore = Identity().restoreOnActivate;
    QObject::connect(&instance_, &SingleInstance::activationRequested, &dlg,
                     [&dlg, restore] { BringWindowForward(&dlg, restore); });
    // Hiding a modal dialog ends its loop, and recording and repeating hide
    // the window while they run: the loop is entered again until the window
    // is really closed.
    bool closed = false;
    QObject::connect(&dlg, &QDialog::finished, [&closed] { closed = true; });
    while (!closed) dlg.exec();
    return false;
}
