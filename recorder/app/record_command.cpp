#include "recorder/app/record_command.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <memory>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "recorder/app/corvane_dlg.h"
#include "recorder/app/record_library.h"
#include "recorder/app/save_rec_dlg.h"
#include "recorder/engine/capture.h"
#include "recorder/engine/record_file.h"
#include "recorder/engine/recorder_settings.h"
#include "recorder/engine/run_flags.h"
#include "recorder/engine/stop_wnd.h"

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

void CCorvaneDlg::RecordCommand() {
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
        return QFileInfo::exists(RecordPath(folder, name));
    });
    save.description.clear();
    if (save.exec() == QDialog::Accepted) {
        CreateFolderTree(folder);
        const QString path = RecordPath(folder, save.name);
        if (SaveRecordFile(path, save.description, CaptureList(), closed ? nullptr : this)) {
            ShowRecordInLibrary(path);
        }
    }
    LeaveRecordingGuard();
    disconnect(onClose);
}
