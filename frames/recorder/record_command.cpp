#include "frames/recorder/record_command.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <memory>

#include "engine/record/capture.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/save_record.h"
#include "frames/recorder/stop_wnd.h"
#include "platform/atomic_file.h"
#include "platform/backend.h"
#include "platform/folders.h"
#include "ui/message_box.h"

const char kIdleCancelText[] =
    "The recording ended by itself: nothing was done with the mouse or the keyboard in its "
    "first 5 seconds. Nothing was saved. Start the recording again when you are ready.";

QString ProposeRecordName(int rowCount, const std::function<bool(const QString&)>& taken) {
    int n = rowCount + 1;
    QString name = QStringLiteral("NewRecord%1").arg(n);
    while (taken(name)) name = QStringLiteral("NewRecord%1").arg(++n);
    return name;
}

RecordWindowHost::RecordWindowHost(RecorderWindow* dlg) : dlg_(dlg) {}

RecordWindowHost::~RecordWindowHost() = default;

// Hidden past QDialog, whose hiding would end the window's modal loop.
void RecordWindowHost::HideForRecording() {
    dlg_->QWidget::setVisible(false);
}

void RecordWindowHost::TellHookFailure(uint32_t error) {
    const QString missing = CurrentBackend().Capabilities().captureMissing;
    if (!missing.isEmpty()) {
        ShowMessageBox(nullptr, missing, MbButtons::Ok);
        return;
    }
    ShowMessageBox(nullptr,
                   QStringLiteral("Create Recorder failed, error 0x%1.")
                       .arg(QString::number(error, 16).toUpper()),
                   MbButtons::Ok);
}

void RecordWindowHost::OpenStopWindow(RunFlags& flags) {
    stopWnd_ = std::make_unique<CStopWnd>(flags);
    stopWnd_->Present();
}

bool RecordWindowHost::CloseStopWindow() {
    const bool byHotkey = stopWnd_ && stopWnd_->StoppedByHotkey();
    stopWnd_.reset();
    return byHotkey;
}

void RecordWindowHost::RunUntil(int intervalMs, const std::function<bool()>& check) {
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(intervalMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (check()) loop.quit();
    });
    timer.start();
    loop.exec();
    timer.stop();
}

void RecordWindowHost::BringBack() {
    if (dlg_->CloseRequested()) return;
    dlg_->show();
    dlg_->raise();
    dlg_->activateWindow();
}

bool RecordWindowHost::CloseRequested() {
    return dlg_->CloseRequested();
}

void RecordWindowHost::TellIdleCancel() {
    ShowMessageBox(dlg_, kIdleCancelText, MbButtons::Ok, MbIcon::Information);
}

void RecordWindowHost::OfferSave(const EventList& events) {
    dlg_->SaveCapture(events);
}

void RecordWindowHost::RecordingOver() {
    dlg_->RecordingGuard().Leave();
}

void RecorderWindow::RecordCommand() {
    // Recording and repeating never run together: the start-recording hotkey
    // does nothing while a repeat runs, its countdown included.
    if (RepeatGuard().Set()) return;
    if (!RecordingGuard().Enter()) return;
    // A close request during the recording stops it; the capture is still
    // offered for saving, and then the program ends.
    RunScope run(this);
    RecordSessionSettings settings;
    settings.displayScale = DisplayScale();
    settings.captureKeyboard = Identity().engine.captureKeyboard;
    settings.startHotkey = ReadHotkey(Identity().startRecord);
    settings.stopHotkey = ReadHotkey(Identity().stopRecord);
    RecordSession session(settings);
    run.Stops(&session.RunState());
    RecordWindowHost host(this);
    session.Run(host);
}

void RecorderWindow::SaveCapture(const EventList& events) {
    const QString folder = Folders().recordsFolder;
    CSaveRecDlg save(folder, CloseRequested() ? nullptr : this);
    save.name = ProposeRecordName(RecordCount(), [&folder](const QString& name) {
        return FileOrLinkExists(RecordPath(folder, name));
    });
    save.description.clear();
    // A save that fails keeps the recording: after the message the dialog
    // comes back with the name and description, and with the folder to
    // choose another, until the record is written or the user cancels.
    while (save.exec() == QDialog::Accepted) {
        CreateFolderTree(save.Folder());
        const QString path = save.Path();
        if (SaveRecordOrTell(CloseRequested() ? nullptr : this, path, save.description, events)) {
            ShowRecordInLibrary(path);
            return;
        }
        save.OfferFolderChoice();
    }
}
