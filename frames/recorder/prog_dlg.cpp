#include "frames/recorder/prog_dlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/hotkey_use.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/hotkeys.h"
#include "ui/control_ids.h"
#include "ui/hotkey_text.h"
#include "ui/xp_button.h"

#include <algorithm>

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 78;

QLabel* CenteredLine(QWidget* parent, int id, const QRect& place) {
    auto* label = new QLabel(parent);
    SetControlId(label, id);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(place);
    return label;
}

// The stop and pause keys work while the replay holds other modifiers.
bool RegisterOrTell(QObject* target, int id, const HotkeyValue& hk, bool commandLineRun) {
    return UseHotkey(target, id, hk, HotkeyFlag::WithOtherModifiers, nullptr, commandLineRun);
}

}  // namespace

CProgDlg::CProgDlg(RunFlags& flags, QWidget* parent, bool commandLineRun)
    : QDialog(parent), flags_(flags) {
    flags_.Paused = 0;
    flags_.UserStopped = 0;

    MakeFloating(this);
    setFixedSize(kWidth, kHeight);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    status_ = CenteredLine(this, kStatusId, QRect(6, 6, kWidth - 12, 20));
    progress_ = new QProgressBar(this);
    SetControlId(progress_, kProgressId);
    progress_->setTextVisible(false);
    progress_->setGeometry(10, 30, kWidth - 20, 16);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    const HotkeyValue stop = ReadHotkey(Identity().stopRepeat);
    stopRegistered_ = RegisterOrTell(this, kStopHotkeyId, stop, commandLineRun);
    if (Identity().pauseHotkey)
        pauseRegistered_ = RegisterOrTell(this, kPauseHotkeyId, ReadHotkey(Identity().pauseRepeat),
                                          commandLineRun);
    // The line names the stop hotkey only when it works.
    int bottom = 50;
    if (Identity().progressHotkeyLine && stopRegistered_) {
        hotkeyLine_ = CenteredLine(this, kHotkeyLineId, QRect(6, bottom, kWidth - 12, 20));
        hotkeyLine_->setText(
            QStringLiteral("Press %1 to Stop").arg(HotkeyText(stop.vk, stop.mods)));
        bottom += 22;
    }
    // A hotkey that could not be had leaves a stop a person can click.
    if (!stopRegistered_ || (Identity().pauseHotkey && !pauseRegistered_)) {
        stopButton_ = new CXPButton(QStringLiteral("Stop"), this);
        SetControlId(stopButton_, kStopButtonId);
        stopButton_->setFocusPolicy(Qt::NoFocus);
        stopButton_->setGeometry((kWidth - 90) / 2, bottom + 2, 90, 24);
        connect(stopButton_, &QPushButton::clicked, this, [this] {
            flags_.UserStopped = 1;
            flags_.Stop = 1;
        });
        bottom += 30;
        setFixedSize(kWidth, std::max(kHeight, bottom + 4));
    }
}

CProgDlg::~CProgDlg() {
    if (stopRegistered_) UnregisterHotKey(this, kStopHotkeyId);
    if (pauseRegistered_) UnregisterHotKey(this, kPauseHotkeyId);
}

void CProgDlg::Present() {
    PlaceBottomRight(this);
    // Hidden by the option only while its hotkey can stop the run.
    if (!NoProgWnd() || stopButton_) show();
}

void CProgDlg::SetProgressRange(int total) {
    progress_->setRange(0, total > 0 ? total : 0);
}

void CProgDlg::SetProgressPos(int pos) {
    progress_->setValue(pos);
}

void CProgDlg::SetStatusText(const QString& text) {
    {
        std::lock_guard lock(textLock_);
        statusText_ = text;
    }
    // Queued even on the user-interface thread: one path for every caller.
    QMetaObject::invokeMethod(
        status_, [label = status_, text] { label->setText(text); }, Qt::QueuedConnection);
}

QString CProgDlg::StatusText() const {
    std::lock_guard lock(textLock_);
    return statusText_;
}

void CProgDlg::OnTimerTick() {
    dodge_.Tick(this);
}

bool CProgDlg::event(QEvent* event) {
    if (event->type() == HotkeyEvent::EventType()) {
        const int id = static_cast<HotkeyEvent*>(event)->id();
        if (id == kStopHotkeyId) {
            flags_.UserStopped = 1;
            flags_.Stop = 1;
        } else if (id == kPauseHotkeyId) {
            flags_.Paused = flags_.Paused ? 0 : 1;
        }
        return true;
    }
    return QDialog::event(event);
}

void CProgDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void CProgDlg::paintEvent(QPaintEvent*) {
    PaintFloatingFace(this);
}

QString FormPausedStatusText() {
    const HotkeyValue hk = ReadHotkey(Identity().pauseRepeat);
    return QStringLiteral("Paused, Press %1 to Continue").arg(HotkeyText(hk.vk, hk.mods));
}
