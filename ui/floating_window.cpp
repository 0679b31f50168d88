#include "ui/floating_window.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>

namespace {

QRect WorkArea() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

// The size the window takes on the screen. Until a window is shown its frame
// is unknown, and for a window with an owner Qt then reports a frame one
// pixel short each way; its own size is what will be placed.
QSize OuterSize(const QWidget* window) {
    return window->isVisible() ? window->frameGeometry().size() : window->size();
}

}  // namespace

void PlaceBottomRight(QWidget* window) {
    const QRect area = WorkArea();
    const QSize size = OuterSize(window);
    window->move(area.x() + area.width() - size.width(), area.y() + area.height() - size.height());
}

void PlaceBottomLeft(QWidget* window) {
    const QRect area = WorkArea();
    const QSize size = OuterSize(window);
    window->move(0, area.y() + area.height() - size.height());
}

void PaintFloatingFace(QWidget* window) {
    QPainter p(window);
    p.fillRect(window->rect(), kFloatingFace);
    p.setPen(kFloatingBorder);
    p.setBrush(Qt::NoBrush);
    p.drawRect(window->rect().adjusted(0, 0, -1, -1));
}

void MakeFloating(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
}

bool CursorDodge::Tick(QWidget* window, const QPoint& cursor) {
    if (!window->frameGeometry().contains(cursor)) {
        count_ = 0;
        return false;
    }
    if (++count_ < 3) return false;
    count_ = 0;
    if (window->frameGeometry().left() != 0) {
        PlaceBottomLeft(window);
    } else {
        PlaceBottomRight(window);
    }
    return true;
}

bool CursorDodge::Tick(QWidget* window) {
    return Tick(window, QCursor::pos());
}

DodgeTimer::DodgeTimer(QWidget* window, CursorDodge* dodge)
    : QObject(window), window_(window), dodge_(dodge) {
    window_->installEventFilter(this);
}

bool DodgeTimer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Enter && !timer_.isActive()) {
            timer_.start(1000, this);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            timer_.stop();
        }
    }
    return false;
}

void DodgeTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (dodge_->Tick(window_) || dodge_->Count() == 0) timer_.stop();
}
