#include "tests/support/recorder_driver.h"

#include <QDir>
#include <QThread>

#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/keysym.h>

const RecorderKind& OrrindelRecorder() {
    static const RecorderKind kind{QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"), "Orrindel",
                                   ".orrk", XK_Alt_L};
    return kind;
}

const RecorderKind& CorvaneRecorder() {
    static const RecorderKind kind{QStringLiteral(VELQUIN_PROGRAM_DIR "/corvane"), "Corvane",
                                   ".corv", XK_Shift_L};
    return kind;
}

RecorderDriver::RecorderDriver(const RecorderKind& kind, XUser& user, XWindows& windows)
    : kind_(kind), user_(user), windows_(windows), program_(kind.path) {}

QProcess* RecorderDriver::Launch(const QStringList& args) {
    main_ = 0;
    process_ = program_.Start(args);
    process_->waitForStarted(TimeoutMs(Timeout::Program));
    return process_;
}

unsigned long RecorderDriver::Start(const QStringList& args) {
    Launch(args);
    unsigned long found = 0;
    const bool shown = WaitUntil(
        [&] {
            for (unsigned long w : Windows())
                if (windows_.Title(w) == kind_.title) found = w;
            return found != 0 && windows_.ActiveWindow() == found;
        },
        Timeout::Program);
    if (!shown) return 0;
    main_ = found;
    // The hotkeys are grabbed once the window has painted, a moment after
    // it is active; nothing outside tells that moment without racing the
    // program's own grab (a probe grabs the key itself).
    QThread::msleep(300);
    return main_;
}

std::vector<unsigned long> RecorderDriver::Windows() {
    if (!process_) return {};
    return windows_.MappedWindowsOfPid(process_->processId());
}

unsigned long RecorderDriver::Window(const QString& title) {
    for (unsigned long w : Windows())
        if (windows_.Title(w).startsWith(title) && windows_.Geometry(w).size() != kStopWindowSize)
            return w;
    return 0;
}

unsigned long RecorderDriver::OfSize(QSize size) {
    for (unsigned long w : Windows())
        if (windows_.Geometry(w).size() == size) return w;
    return 0;
}

int RecorderDriver::StopWindowCount() {
    int n = 0;
    for (unsigned long w : Windows()) n += windows_.Geometry(w).size() == kStopWindowSize;
    return n;
}

bool RecorderDriver::MainShown() {
    return main_ != 0 && windows_.IsMapped(main_);
}

bool RecorderDriver::StartRecording() {
    user_.Tap(XK_F1, {kind_.modifier});
    return WaitForRecording();
}

bool RecorderDriver::WaitForRecording() {
    if (!WaitUntil([&] { return StopWindow() != 0 && !MainShown(); }, Timeout::Program))
        return false;
    // The stop hotkey is grabbed after the stop window shows.
    QThread::msleep(300);
    return true;
}

void RecorderDriver::StopRecording() {
    user_.Tap(XK_F2, {XK_Shift_L});
}

unsigned long RecorderDriver::WaitForSaveDialog() {
    unsigned long save = 0;
    WaitUntil(
        [&] {
            save = Window("Save Record");
            return save != 0 && windows_.ActiveWindow() == save;
        },
        Timeout::Program);
    return save != 0 && windows_.ActiveWindow() == save ? save : 0;
}

QStringList RecorderDriver::RecordFiles() const {
    return QDir(records()).entryList({"*" + kind_.extension}, QDir::Files, QDir::Name);
}

QString RecorderDriver::SaveUnderTheProposedName() {
    const QStringList before = RecordFiles();
    user_.Tap(XK_Return);
    QString added;
    WaitUntil(
        [&] {
            for (const QString& r : RecordFiles())
                if (!before.contains(r)) added = r;
            return !added.isEmpty();
        },
        Timeout::Program);
    if (added.isEmpty()) return {};
    if (!WaitUntil([&] { return windows_.ActiveWindow() == main_; }, Timeout::Program)) return {};
    return records() + "/" + added;
}

void RecorderDriver::StartRepeat() {
    user_.Tap(XK_F3, {kind_.modifier});
}

void RecorderDriver::StopRepeat() {
    user_.Tap(XK_F2, {kind_.modifier});
}

bool RecorderDriver::Close() {
    windows_.Close(main_);
    return process_->waitForFinished(TimeoutMs(Timeout::Program)) &&
           process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}
