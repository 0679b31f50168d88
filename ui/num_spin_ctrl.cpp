#include "ui/num_spin_ctrl.h"

#include <QKeyEvent>
#include <QLayout>
#include <QToolButton>

#include "ui/num_edit.h"

namespace {

constexpr int kWidth = 16;
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 100;

}  // namespace

CNumSpinCtrl::CNumSpinCtrl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
    }
    connect(up_, &QToolButton::pressed, this, [this] { ArrowPressed(+1); });
    connect(down_, &QToolButton::pressed, this, [this] { ArrowPressed(-1); });
    connect(up_, &QToolButton::released, &repeat_, &QTimer::stop);
    connect(down_, &QToolButton::released, &repeat_, &QTimer::stop);
    connect(&repeat_, &QTimer::timeout, this, &CNumSpinCtrl::ArrowRepeat);
    resize(sizeHint());
}

CNumSpinCtrl::~CNumSpinCtrl() {
    if (buddy_) buddy_->removeEventFilter(this);
}

QSize CNumSpinCtrl::sizeHint() const {
    return QSize(kWidth, 20);
}

void CNumSpinCtrl::SetRange(float minimum, float maximum) {
    // The control's own range never changes; only the field's does.
    if (auto* edit = qobject_cast<CNumEdit*>(buddy_.data())) edit->SetRange(minimum, maximum);
}

void CNumSpinCtrl::SetBuddy(QWidget* buddy) {
    if (buddy_) buddy_->removeEventFilter(this);
    buddy_ = buddy;
    if (!buddy) return;
    buddy->installEventFilter(this);
    QWidget* parent = buddy->parentWidget();
    if (parent && parent == parentWidget() && !parent->layout()) {
        const QRect g = buddy->geometry();
        const int w = std::min(kWidth, g.width());
        buddy->setGeometry(g.adjusted(0, 0, -w, 0));
        setGeometry(g.right() - w + 1, g.top(), w, g.height());
    }
}

void CNumSpinCtrl::SetPosition(int position) {
    position_ = std::clamp(position, kLower, kUpper);
}

void CNumSpinCtrl::OnDeltaPos(int& position, int delta) {
    if (position <= delta || position >= kUpper - delta) position = kCentre;
    if (auto* edit = qobject_cast<CNumEdit*>(buddy_.data())) edit->StepValue(delta);
}

void CNumSpinCtrl::Delta(int delta) {
    int position = position_;
    OnDeltaPos(position, delta);
    position_ = std::clamp(position + delta, kLower, kUpper);
    emit PositionChanged(position_, delta);
}

// The longer an arrow is held, the bigger each change: 1, after 2 seconds 5,
// after 5 seconds 20.
int CNumSpinCtrl::Acceleration() const {
    const qint64 ms = held_.elapsed();
    return ms >= 5000 ? 20 : ms >= 2000 ? 5 : 1;
}

void CNumSpinCtrl::ArrowPressed(int direction) {
    direction_ = direction;
    held_.start();
    Delta(direction);
    repeat_.start(kFirstRepeatMs);
}

void CNumSpinCtrl::ArrowRepeat() {
    QToolButton* held = direction_ > 0 ? up_ : down_;
    if (!held->isDown()) {
        repeat_.stop();
        return;
    }
    repeat_.start(kRepeatMs);
    Delta(direction_ * Acceleration());
}

bool CNumSpinCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Delta(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CNumSpinCtrl::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}
