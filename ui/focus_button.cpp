#include "ui/focus_button.h"

#include <QPainter>
#include <QPen>

CFocusButton::CFocusButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void CFocusButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter p(this);
    QPen pen(palette().color(QPalette::ButtonText), 1, Qt::DotLine);
    p.setPen(pen);
    p.drawRect(rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
}
