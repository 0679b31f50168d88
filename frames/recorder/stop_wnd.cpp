#include "frames/recorder/stop_wnd.h"

#include <QFontMetrics>
#include "frames/recorder/recorder_identity.h"
#include "ui/xp_button.h"

#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/hotkey_use.h"
#include "platform/hotkeys.h"
#include "ui/control_ids.h"
#include "ui/hotkey_text.h"

CStopWnd::CStopWnd(RunFlags& flags, QWidget* parent) : QWidget(parent), flags_(flags) {
    MakeFloating(this);
    setWindowTitle(QString());
    setFixedSize(kWidth, kHeight);

    // Stops whatever other modifiers the user holds at the moment. The
    // caption names the hotkey only when it works; the button always does.
    const HotkeyValue hk = ReadHotkey(Identity().stopRecord);
    hotkeyRegistered_ = UseHotkey(this, kStopHotkeyId, hk, HotkeyFlag::WithOtherModifiers, nullptr);
    const QString caption =
        CaptionWithHotkey(QStringLiteral("Stop"), hk.vk, hk.mods, hotkeyRegistered_);
    button_ = new CXPButton(caption, this);
    SetControlId(button_, kButtonId);
    button_->setFocusPolicy(Qt::NoFocus);
    // The caption gets room on both sides: the font steps down a little as
    // far as that takes, and a caption still too wide widens the window.
    constexpr int kInsetX = 4, kInsetY = 3, kFace = 2, kRoom = 8;
    const int fits = kWidth - 2 * (kInsetX + kFace + kRoom);
    QFont f = button_->font();
    auto width = [&] { return QFontMetrics(f).horizontalAdvance(caption); };
    while (width() > fits && f.pointSizeF() > kSmallestCaptionPoints)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    button_->setFont(f);
    if (width() > fits) setFixedSize(width() + 2 * (kInsetX + kFace + kRoom), kHeight);
    button_->setGeometry(rect().adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY));
    connect(button_, &QPushButton::clicked, this, &CStopWnd::StopRecording);
}

CStopWnd::~CStopWnd() {
    if (hotkeyRegistered_) UnregisterHotKey(this, kStopHotkeyId);
}

void CStopWnd::Present() {
    PlaceBottomRight(this);
    show();
}

void CStopWnd::OnTimerTick() {
    dodge_.Tick(this);
}

void CStopWnd::StopRecording() {
    if (hotkeyRegistered_) UnregisterHotKey(this, kStopHotkeyId);
    hotkeyRegistered_ = false;
    flags_.Stop = 1;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CStopWnd::event(QEvent* event) {
    if (event->type() == HotkeyEvent::EventType()) {
        if (static_cast<HotkeyEvent*>(event)->id() == kStopHotkeyId) {
            stoppedByHotkey_ = true;
            StopRecording();
        }
        return true;
    }
    return QWidget::event(event);
}

void CStopWnd::paintEvent(QPaintEvent*) {
    PaintFloatingFace(this);
}
