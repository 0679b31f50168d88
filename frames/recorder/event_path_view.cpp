#include "frames/recorder/event_path_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "frames/recorder/event_table_model.h"

namespace {

const QColor kBackground(246, 246, 246);
const QColor kScreen(255, 255, 255);
const QColor kScreenEdge(150, 150, 150);
const QColor kPath(120, 150, 205);
const QColor kSelection(245, 140, 0);

QColor ClickColour(uint16_t kind) {
    switch (kind) {
        case LeftDown:
        case LeftUp:
            return QColor(210, 40, 40);
        case RightDown:
        case RightUp:
            return QColor(30, 150, 60);
        case MiddleDown:
        case MiddleUp:
            return QColor(230, 130, 0);
        default:
            return QColor(40, 90, 220);
    }
}

bool IsPointerAction(uint16_t kind) {
    return IsButtonDown(kind) || kind == Wheel;
}

bool HasPosition(uint16_t kind) {
    return kind <= Wheel;
}

}  // namespace

EventPathView::EventPathView(const EventTableModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void EventPathView::SetSelection(const RowRanges& rows) {
    selection_ = rows;
    update();
}

void EventPathView::SetCurrent(int row) {
    current_ = row;
    update();
}

void EventPathView::Invalidate() {
    dirty_ = true;
    update();
}

void EventPathView::resizeEvent(QResizeEvent*) {
    dirty_ = true;
}

void EventPathView::UpdateFrame() {
    // The screens in the record's units (logical pixels), widened to take in
    // points recorded off them (another screen layout).
    QRect screens;
    for (const QScreen* s : QGuiApplication::screens()) screens |= s->geometry();
    if (screens.isEmpty()) screens = QRect(0, 0, 1024, 768);
    const EventList& events = model_->Events();
    int minX = screens.left(), minY = screens.top(), maxX = screens.right(),
        maxY = screens.bottom();
    for (int i = 0; i < events.Count(); ++i) {
        const RecordEvent& e = events[i];
        if (!HasPosition(e.kind)) continue;
        minX = std::min<int>(minX, e.x);
        maxX = std::max<int>(maxX, e.x);
        minY = std::min<int>(minY, e.y);
        maxY = std::max<int>(maxY, e.y);
    }
    const QRectF all(QPointF(minX, minY), QPointF(maxX + 1, maxY + 1));
    // Room below for the legend.
    const QRectF room = QRectF(rect()).adjusted(8, 8, -8, -8 - fontMetrics().height());
    scale_ = std::max(1e-6, std::min(room.width() / all.width(), room.height() / all.height()));
    const QSizeF size = all.size() * scale_;
    // view = origin_ + record point * scale_, the whole centred in the room.
    origin_ = room.center() - QPointF(size.width(), size.height()) / 2 - all.topLeft() * scale_;
    screen_ =
        QRectF(origin_ + QPointF(screens.topLeft()) * scale_, QSizeF(screens.size()) * scale_);
}

QPointF EventPathView::ToView(int x, int y) const {
    return origin_ + QPointF(x + 0.5, y + 0.5) * scale_;
}

void EventPathView::DrawRecord(QImage& image) {
    image.fill(kBackground);
    QPainter p(&image);
    p.setPen(kScreenEdge);
    p.setBrush(kScreen);
    p.drawRect(screen_.adjusted(0, 0, -1, -1));

    const EventList& events = model_->Events();
    // The path: a line from pixel to pixel, skipping the moves that stay in
    // one pixel; while a button is held (a drag) in the button's colour.
    QPoint last(INT_MIN, INT_MIN);
    bool have = false;
    uint16_t held = Move;
    for (int i = 0; i < events.Count(); ++i) {
        const RecordEvent& e = events[i];
        if (!HasPosition(e.kind)) continue;
        const QPoint at = ToView(e.x, e.y).toPoint();
        if (have && at != last) {
            p.setPen(held == Move ? QPen(kPath, 1) : QPen(ClickColour(held), 2));
            p.drawLine(last, at);
        }
        if (IsButtonDown(e.kind)) held = e.kind;
        if (IsButtonUp(e.kind)) held = Move;
        last = at;
        have = true;
    }
    // The clicks and wheel turns over the path.
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < events.Count(); ++i) {
        const RecordEvent& e = events[i];
        if (!IsPointerAction(e.kind)) continue;
        const QColor c = ClickColour(e.kind);
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        p.drawEllipse(ToView(e.x, e.y), 3.5, 3.5);
    }

    // What the colours mean, along the bottom.
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    p.setFont(small);
    const QFontMetrics m(small);
    const struct {
        uint16_t kind;
        const char* text;
    } legend[] = {
        {LeftDown, "left"}, {RightDown, "right"}, {MiddleDown, "middle"}, {Wheel, "wheel"}};
    int x = 10;
    const int y = int(screen_.bottom()) + m.height() + 4;
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& item : legend) {
        const QColor c = ClickColour(item.kind);
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        p.drawEllipse(QPointF(x + 3.5, y - m.ascent() / 2.0 + 1), 3.5, 3.5);
        p.setPen(QColor(90, 90, 90));
        const QString text = QString::fromLatin1(item.text);
        p.drawText(x + 10, y, text);
        x += 10 + m.horizontalAdvance(text) + 12;
    }
    const int mid = y - m.ascent() / 2;
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& [pen, text] :
         {std::pair{QPen(kPath, 1), "path"}, std::pair{QPen(ClickColour(LeftDown), 2), "drag"}}) {
        p.setPen(pen);
        p.drawLine(x, mid, x + 14, mid);
        p.setPen(QColor(90, 90, 90));
        p.drawText(x + 18, y, QString::fromLatin1(text));
        x += 18 + m.horizontalAdvance(QString::fromLatin1(text)) + 12;
    }
}

void EventPathView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (dirty_ || picture_.size() != size() * dpr) {
        UpdateFrame();
        picture_ = QImage(size() * dpr, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(dpr);
        DrawRecord(picture_);
        dirty_ = false;
    }
    QPainter p(this);
    p.drawImage(0, 0, picture_);

    const EventList& events = model_->Events();
    p.setRenderHint(QPainter::Antialiasing);
    for (const RowRange& r : selection_) {
        p.setPen(QPen(kSelection, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPointF last;
        bool have = false;
        // A point a pixel, as for the whole record.
        for (int i = r.begin; i < r.end && i < events.Count(); ++i) {
            const RecordEvent& e = events[i];
            if (!HasPosition(e.kind)) continue;
            const QPointF at = ToView(e.x, e.y);
            if (!have) {
                p.drawPoint(at);
            } else if (std::abs(at.x() - last.x()) >= 1 || std::abs(at.y() - last.y()) >= 1) {
                p.drawLine(last, at);
            } else {
                continue;
            }
            last = at;
            have = true;
        }
        p.setPen(QPen(kSelection.darker(140), 1.5));
        p.setBrush(Qt::NoBrush);
        for (int i = r.begin; i < r.end && i < events.Count(); ++i) {
            if (IsPointerAction(events[i].kind))
                p.drawEllipse(ToView(events[i].x, events[i].y), 5.5, 5.5);
        }
    }
    if (current_ >= 0 && current_ < events.Count() && HasPosition(events[current_].kind)) {
        const QPointF at = ToView(events[current_].x, events[current_].y);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 8, 8);
        p.drawLine(at - QPointF(12, 0), at - QPointF(5, 0));
        p.drawLine(at + QPointF(5, 0), at + QPointF(12, 0));
        p.drawLine(at - QPointF(0, 12), at - QPointF(0, 5));
        p.drawLine(at + QPointF(0, 5), at + QPointF(0, 12));
    }
}

void EventPathView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const EventList& events = model_->Events();
    // The nearest click within reach, else the nearest point of the path.
    const QPointF at = e->position();
    int best = -1;
    double bestDistance = 0;
    bool bestIsAction = false;
    for (int i = 0; i < events.Count(); ++i) {
        const RecordEvent& ev = events[i];
        if (!HasPosition(ev.kind)) continue;
        const QPointF d = ToView(ev.x, ev.y) - at;
        const double distance = d.x() * d.x() + d.y() * d.y();
        const bool action = IsPointerAction(ev.kind) && distance <= 36;
        if (best < 0 || (action && !bestIsAction) ||
            (action == bestIsAction && distance < bestDistance)) {
            best = i;
            bestDistance = distance;
            bestIsAction = action;
        }
    }
    if (best >= 0 && (bestIsAction || bestDistance <= 100)) emit EventClicked(best);
}
