#include "apps/fennick/point_capture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWidget>

#include "platform/input_grab.h"
#include "platform/input_seam.h"

namespace {

constexpr int kRegrabTicks = 100;  // of the 1 ms timer

QPoint CursorNow() {
    QPoint p;
    if (!Input().ReadPointer(&p)) return QPoint(-1, -1);
    return p;
}

// A key press a window would get as a system key: with Alt held (and Ctrl
// not), Alt itself, or F10.
bool IsSystemKey(const QKeyEvent* k) {
    const Qt::KeyboardModifiers m = k->modifiers();
    const bool alt = (m & Qt::AltModifier) || k->key() == Qt::Key_Alt;
    return (alt && !(m & Qt::ControlModifier)) || k->key() == Qt::Key_F10;
}

}  // namespace

PointCapture::PointCapture(QWidget* window, Report report)
    : QObject(window), window_(window), report_(std::move(report)) {
    grab_ = CreateInputGrab();
    grab_->SetProcs(
        [this](int button) {
            if (capturing_ && button == 1) Finish();
        },
        [this](bool systemKey) { OnKey(systemKey); });
}

PointCapture::~PointCapture() {
    grab_->Release();
    qApp->removeEventFilter(this);
}

bool PointCapture::IsGrabbed() const {
    return grab_->IsGrabbed();
}

void PointCapture::Start() {
    last_ = CursorNow();
    report_(last_);
    if (!capturing_) qApp->installEventFilter(this);
    capturing_ = true;
    TryGrab();
    if (timerId_) killTimer(timerId_);
    timerId_ = startTimer(1, Qt::PreciseTimer);
}

void PointCapture::TryGrab() {
    ticksUngrabbed_ = 0;
    grab_->Grab();
}

void PointCapture::OnKey(bool systemKey) {
    if (capturing_ && !systemKey) Finish();
}

void PointCapture::Finish() {
    if (!capturing_) return;
    capturing_ = false;
    if (timerId_) killTimer(timerId_);
    timerId_ = 0;
    grab_->Release();
    qApp->removeEventFilter(this);
    last_ = CursorNow();
    report_(last_);
}

void PointCapture::timerEvent(QTimerEvent* e) {
    if (e->timerId() != timerId_ || !capturing_) {
        QObject::timerEvent(e);
        return;
    }
    const QPoint p = CursorNow();
    if (p != last_) {
        last_ = p;
        report_(p);
    }
    if (!grab_->IsGrabbed() && ++ticksUngrabbed_ >= kRegrabTicks) TryGrab();
}

// Without the grab, presses reach the program's own windows as usual; the
// same presses end the capture there, and a click elsewhere shows as the
// window losing the focus.
bool PointCapture::eventFilter(QObject* watched, QEvent* e) {
    if (!capturing_) return false;
    switch (e->type()) {
        case QEvent::KeyPress:
            if (IsSystemKey(static_cast<QKeyEvent*>(e))) return false;
            Finish();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
            Finish();
            return true;
        case QEvent::WindowDeactivate:
            if (watched == window_ && !grab_->IsGrabbed()) Finish();
            return false;
        default:
            return false;
    }
}
