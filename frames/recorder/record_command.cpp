#include "frames/recorder/record_command.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/record/capture.h"
#include "engine/record/hotkey_trim.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "engine/replay/repeat_rules.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/save_record.h"
#include "frames/recorder/stop_wnd.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/input_seam.h"
#include "ui/message_box.h"

namespace {

// A recording in which nothing is captured within this time ends unsaved.
constexpr int64_t kIdleCancelMs = 5000;
// How often the recording loop looks at the stop flag and the idle rule.
constexpr int kLoopCheckMs = 50;
// More events than a hotkey's releases and auto-repeats can make.
constexpr int kMaxHotkeyTail = 64;

}  // namespace

const char kIdleCancelText[] =
    "The recording ended by itself: nothing was done with the mouse or the keyboard in its "
    "first 5 seconds. Nothing was saved. Start the recording again when you are ready.";

QString ProposeRecordName(int rowCount, const std::function<bool(const QString&)>& taken) {
    int n = rowCount + 1;
    QString name = QStringLiteral("NewRecord%1").arg(n);
    while (taken(name)) name = QStringLiteral("NewRecord%1").arg(++n);
    return name;
}

void RecorderWindow::RecordCommand() {
    // Recording and repeating never run together: the start-recording hotkey
    // does nothing while a repeat runs, its countdown included.
    if (RepeatGuardSet()) return;
    if (!EnterRecordingGuard()) return;
    if (CaptureHooksInstalled()) {
        LeaveRecordingGuard();
        return;
    }
    // A close request during the recording stops it; the capture is still
    // offered for saving, and then the program ends.
    RunFlags flags;
    RunScope run(this);
    run.Stops(&flags);
    auto bringBack = [this] {
        if (CloseRequested()) return;
        show();
        raise();
        activateWindow();
    };

    // Hidden past QDialog, whose hiding would end the window's modal loop.
    QWidget::setVisible(false);
    BeginCapture(DisplayScale());

    uint32_t error = 0;
    if (!InstallCaptureHooks(&error)) {
        ShowMessageBox(nullptr,
                       QStringLiteral("Create Recorder failed, error 0x%1.")
                           .arg(QString::number(error, 16).toUpper()),
                       MbButtons::Ok);
        LeaveRecordingGuard();
        bringBack();
        return;
    }

    // The start hotkey's keys still held now are let go during the
    // recording; their releases are no input of the user's.
    const HotkeyValue startHotkey = ReadHotkey(Identity().startRecord);
    std::vector<unsigned> heldAtStart;
    for (unsigned vk : {startHotkey.vk, Vk::Shift, Vk::Control, Vk::Alt}) {
        if (vk != 0 && Input().KeyIsDown(vk)) heldAtStart.push_back(vk);
    }
    auto held = [&heldAtStart](unsigned vk) {
        return std::find(heldAtStart.begin(), heldAtStart.end(), vk) != heldAtStart.end();
    };
    // Nothing captured but the start hotkey's releases counts as nothing.
    auto nothingCaptured = [&] {
        const std::lock_guard<std::mutex> lock(CaptureLock());
        if (CaptureList().Count() > kMaxHotkeyTail) return false;
        EventList events = CaptureList();
        DropStartHotkeyTail(events, startHotkey, held);
        return events.IsEmpty();
    };

    auto stopWnd = std::make_unique<CStopWnd>(flags);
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
        if (flags.Stop) {
            loop.quit();
        } else if (NowMs() - start > kIdleCancelMs && nothingCaptured()) {
            cancelled = true;
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    check.stop();

    const bool byHotkey = stopWnd->StoppedByHotkey();
    stopWnd.reset();
    RemoveCaptureHooks();
    bringBack();

    // The hotkeys' own keystrokes are left out of the record.
    DropStartHotkeyTail(CaptureList(), startHotkey, held);
    if (byHotkey) DropStopHotkeyPress(CaptureList(), ReadHotkey(Identity().stopRecord));
    if (cancelled || CaptureList().IsEmpty()) {
        LeaveRecordingGuard();
        // A recording that ends by itself says why, unless the program is
        // closing anyway.
        if (cancelled && !CloseRequested())
            ShowMessageBox(this, kIdleCancelText, MbButtons::Ok, MbIcon::Information);
        return;
    }
    SaveCapture();
    LeaveRecordingGuard();
}

void RecorderWindow::SaveCapture() {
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
        if (SaveRecordOrTell(CloseRequested() ? nullptr : this, path, save.description,
                             CaptureList())) {
            ShowRecordInLibrary(path);
            return;
        }
        save.OfferFolderChoice();
    }
}
