#include "ui/hyper_link.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>

#include "platform/shell_open.h"

CHyperLink::CHyperLink(const QString& text, QWidget* parent)
    : QLabel(text, parent), hover_(QApplication::palette().color(QPalette::Highlight)) {
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
    ApplyColour();
}

CHyperLink::~CHyperLink() = default;

void CHyperLink::SetUrl(const QString& url) {
    url_ = url;
    if (attached_) setToolTip(url_);
}

void CHyperLink::SetColours(const QColor& link, const QColor& visited, const QColor& hover) {
    link_ = link;
    visitedColour_ = visited;
    hover_ = hover;
    ApplyColour();
}

void CHyperLink::SetVisited(bool visited) {
    visited_ = visited;
    ApplyColour();
}

QColor CHyperLink::CurrentColour() const {
    return hovering_ ? hover_ : visited_ ? visitedColour_ : link_;
}

void CHyperLink::ApplyColour() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, CurrentColour());
    setPalette(p);
    update();
}

void CHyperLink::Attach() {
    if (attached_) return;
    attached_ = true;
    if (url_.isEmpty()) url_ = text();
    if (text().isEmpty()) setText(url_);
    QFont f = font();
    f.setUnderline(underline_);
    setFont(f);
    if (fitToText_) FitToText();
    // The desktop's own hand cursor, unless the owner set one.
    if (!testAttribute(Qt::WA_SetCursor)) setCursor(Qt::PointingHandCursor);
    setToolTip(url_);
}

void CHyperLink::FitToText() {
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(text()), th = fm.height();
    QRect r = geometry();
    const Qt::Alignment a = alignment();
    if (a & Qt::AlignVCenter) {
        const int d = (r.height() - th) / 2;
        r.adjust(0, d, 0, -d);
    } else {
        r.setHeight(th);
    }
    if (a & Qt::AlignHCenter) {
        const int d = (r.width() - tw) / 2;
        r.adjust(d, 0, -d, 0);
    } else if (a & Qt::AlignRight) {
        r.setLeft(r.right() + 1 - tw);
    } else {
        r.setWidth(tw);
    }
    // In a layout the size is what stays; placed by hand, the rectangle.
    if (parentWidget() && parentWidget()->layout()) setFixedSize(r.size());
    setGeometry(r);
}

void CHyperLink::showEvent(QShowEvent* event) {
    Attach();
    QLabel::showEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    if (!hovering_) {
        hovering_ = true;
        ApplyColour();
        repaint();
        // Held while the pointer is on the link, so the first move off it
        // comes here.
        grabMouse();
    } else if (!rect().contains(event->position().toPoint())) {
        StopHovering();
    }
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::StopHovering() {
    hovering_ = false;
    if (QWidget::mouseGrabber() == this) releaseMouse();
    ApplyColour();
    repaint();
}

void CHyperLink::leaveEvent(QEvent* event) {
    // The grab can be lost to another window; leaving still ends the hover.
    if (hovering_) StopHovering();
    QLabel::leaveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        pressed_ = true;
    QLabel::mousePressEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) Click();
}

void CHyperLink::Click() {
    Attach();
    if (url_.isEmpty()) return;
    // A handler that refuses is not reported; the link is visited all the same.
    OpenUrl(url_);
    visited_ = true;
    ApplyColour();
    emit Clicked();
}
