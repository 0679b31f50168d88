#include "ui/xp_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/draw_state.h"

namespace {

// The system's edge sizes, by which the fill area is inset from the boundary.
constexpr int kEdgeX = 2;
constexpr int kEdgeY = 2;

// A line in a pen of the given width, placed as a wide GDI pen places it: an
// odd width centred on the pixel, an even one covering the pixel and the one
// before it.
void PenLine(QPainter& p, const QColor& colour, int width, QPoint from, QPoint to) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal across = (width % 2) ? 0.5 : 0.0;
    const bool vertical = from.x() == to.x();
    const QPointF shift(vertical ? across : 0.5, vertical ? 0.5 : across);
    p.drawLine(QPointF(from) + shift, QPointF(to) + shift);
}

// The system focus rectangle: every other pixel of the outline inverted.
void DrawFocusRect(QPainter& p, const QRect& r) {
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QColor(255, 255, 255));
    auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0) p.drawPoint(x, y);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        dot(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        dot(r.left(), y);
        dot(r.right(), y);
    }
    p.restore();
}

}  // namespace

CXPButton::CXPButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(1);
    connect(&hoverTimer_, &QTimer::timeout, this, &CXPButton::OnHover);
}

CXPButton::~CXPButton() = default;

QColor CXPButton::BackgroundColor() const {
    return QColor(246, 246, 246);
}

QColor CXPButton::GradientColour(int i, bool hovering, bool emphasised) {
    const int rg = 255 - (hovering ? i / 4 : i / 3);
    const int b = 255 - (!emphasised ? i / 5 : hovering ? i / 3 : i / 4);
    return QColor(rg, rg, b);
}

void CXPButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString text = this->text().left(260);
    const QRect r = rect();  // left, top inclusive; right, bottom one past, as item rectangles are
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();

    p.fillRect(r, BackgroundColor());
    p.setPen(QPen(kBoundary, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(left + 0.5, top + 0.5, r.width() - 1, r.height() - 1), 2.5, 2.5);
    p.setBrush(Qt::NoBrush);

    focusFrame_ = hasFocus();
    const bool pressed = isDown();
    emphasised_ = focusFrame_ || pressed || isDefault();

    const int fl = left + kEdgeX, ft = top + kEdgeY, fr = right - kEdgeX, fb = bottom - kEdgeY;
    const int w = fr - fl, h = fb - ft;

    // Rows from the fill's top to h + 2 (absolute), each in the colour step
    // of its absolute y.
    if (h > 0) {
        QColor colours[64];
        for (int i = 0; i < 64; ++i) colours[i] = GradientColour(i, hovering_, emphasised_);
        for (int y = ft; y <= h + 2; ++y) {
            int step = y * 63 / h;
            if (step > 63) step = 63;
            p.fillRect(QRect(fl, y, (w + 2) - fl, 1), colours[step]);
        }
    }

    if (hovering_ || focusFrame_) {
        const bool hoverPens = !focusFrame_ || hovering_;
        PenLine(p, hoverPens ? kHoverLeft : kFocusLeft, 3, {fl, fb - 1}, {fl, ft + 1});
        PenLine(p, hoverPens ? kHoverRight : kFocusRight, 3, {fr - 1, fb - 1}, {fr - 1, ft});
        PenLine(p, hoverPens ? kHoverTop : kFocusTop, 2, {fl - 1, ft}, {fr - 1, ft});
        PenLine(p, hoverPens ? kHoverBottom : kFocusBottom, 2, {fl, fb}, {fr - 1, fb});
        if (!hoverPens) DrawFocusRect(p, QRect(QPoint(fl, ft), QPoint(fr - 1, fb - 1)));
    }

    p.setFont(font());
    const QSize size = MeasurePrefixText(p, text);
    int x = (fl + fr) / 2 - size.width() / 2;
    int y = (ft + fb) / 2 - size.height() / 2;
    if (pressed) {
        ++x;
        ++y;
    }
    DrawPrefixText(p, QPoint(x, y), text, !isEnabled(), QColor(0, 0, 0));
}

void CXPButton::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        tracking_ = true;
        hoverTimer_.start();
    }
    QPushButton::mouseMoveEvent(event);
}

void CXPButton::OnHover() {
    hovering_ = true;
    update();
}

void CXPButton::leaveEvent(QEvent* event) {
    hoverTimer_.stop();
    hovering_ = false;
    tracking_ = false;
    update();
    QPushButton::leaveEvent(event);
}
