#include "frames/recorder/record_command.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <memory>

#include "engine/record/capture.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/save_record.h"
#include "frames/recorder/stop_wnd.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "ui/message_box.h"

namespace {

// A recording in which nothing is captured within this time ends unsaved.
constexpr int64_t kIdleCancelMs = 5000;
// How often the recording loop looks at the stop flag and the idle rule.
constexpr int kLoopCheckMs = 50;

}  // namespace

QString ProposeRecordName(int rowCount, const std::function<bool(const QString&)>& taken) {
    int n = rowCount + 1;
    QString name = QStringLiteral("NewRecord%1").arg(n);
    while (taken(name)) name = QStringLiteral("NewRecord%1").arg(++n);
    return name;
}

void RecorderWindow::RecordCommand() {
    if (!EnterRecordingGuard()) return;
    if (CaptureHooksInstalled()) {
        LeaveRecordingGuard();
        return;
    }

    // Closing the window during the recording stops it; the window then stays
    // closed, but the capture is still offered for saving.
    bool closed = false;
    const QMetaObject::Connection onClose =
        connect(this, &QDialog::finished, this, [&closed] { closed = true; });
    auto bringBack = [this, &closed] {
        if (closed) return;
        show();
        raise();
        activateWindow();
    };

    // Hidden past QDialog, whose hiding would end the window's modal loop.
    QWidget::setVisible(false);
    BeginCapture(DisplayScale());
    Flags().Stop = 0;

    uint32_t error = 0;
    if (!InstallCaptureHooks(&error)) {
        ShowMessageBox(nullptr,
                       QStringLiteral("Create Recorder failed, error 0x%1.")
                           .arg(QString::number(error, 16).toUpper()),
                       MbButtons::Ok);
        LeaveRecordingGuard();
        bringBack();
        disconnect(onClose);
        return;
    }

    auto stopWnd = std::make_unique<CStopWnd>();
    stopWnd->Present();

    // The loop ends when Stop is set (the stop window's button or hotkey, or
    // closing the main window), or as cancelled when nothing has been
    // captured within the first five seconds.
    const int64_t start = NowMs();
    bool cancelled = false;
    QEventLoop loop;
    QTimer check;
    check.setInterval(kLoopCheckMs);
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (Flags().Stop) {
            loop.quit();
        } else if (CaptureList().IsEmpty() && NowMs() - start > kIdleCancelMs) {
            cancelled = true;
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    check.stop();

    stopWnd.reset();
    RemoveCaptureHooks();
    bringBack();

    if (cancelled) {
        LeaveRecordingGuard();
        disconnect(onClose);
        return;
    }

    const QString folder = Folders().recordsFolder;
    CSaveRecDlg save(folder, closed ? nullptr : this);
    save.name = ProposeRecordName(RecordCount(), [&folder](const QString& name) {
        return FileOrLinkExists(RecordPath(folder, name));
    });
    save.description.clear();
    if (save.exec() == QDialog::Accepted) {
        CreateFolderTree(folder);
        const QString path = RecordPath(folder, save.name);
        if (SaveRecordOrTell(closed ? nullptr : this, path, save.description, CaptureList())) {
            ShowRecordInLibrary(path);
        }
    }
    LeaveRecordingGuard();
    disconnect(onClose);
}
