#include "frames/recorder/event_path_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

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

// Beyond this many lines QPainter's per-line cost shows: the lines are
// plotted straight into the image's pixels instead, without smoothing.
constexpr int64_t kPlottedLines = 20000;

// Plain lines into an RGB32 or premultiplied ARGB32 image, by Bresenham's
// steps, in view units (the image's pixel ratio applied).
class LinePlotter {
  public:
    explicit LinePlotter(QImage& image)
        : bits_(reinterpret_cast<QRgb*>(image.bits())),
          stride_(image.bytesPerLine() / 4),
          width_(image.width()),
          height_(image.height()),
          ratio_(image.devicePixelRatio()) {}

    void Line(QPointF from, QPointF to, QRgb colour, int thickness) {
        int x0 = int(from.x() * ratio_), y0 = int(from.y() * ratio_);
        const int x1 = int(to.x() * ratio_), y1 = int(to.y() * ratio_);
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            for (int ty = 0; ty < thickness; ++ty)
                for (int tx = 0; tx < thickness; ++tx) Plot(x0 + tx, y0 + ty, colour);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

  private:
    void Plot(int x, int y, QRgb colour) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            bits_[qsizetype(y) * stride_ + x] = colour;
    }

    QRgb* bits_;
    qsizetype stride_;
    int width_;
    int height_;
    qreal ratio_;
};

int64_t PositionCount(const EventList& events, const RowRange& rows) {
    int64_t n = 0;
    for (int i = rows.begin; i < rows.end && i < events.Count(); ++i)
        n += HasPosition(events[i].kind);
    return n;
}

}  // namespace

EventPathView::EventPathView(const EventTableModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void EventPathView::SetSelection(const RowRanges& rows) {
    selection_ = rows;
    selectionDirty_ = true;
    update();
}

void EventPathView::SetCurrent(int row) {
    current_ = row;
    update();
}

void EventPathView::Invalidate() {
    dirty_ = true;
    selectionDirty_ = true;
    update();
}

void EventPathView::resizeEvent(QResizeEvent*) {
    dirty_ = true;
    selectionDirty_ = true;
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
    {
        QPainter p(&image);
        p.setPen(kScreenEdge);
        p.setBrush(kScreen);
        p.drawRect(screen_.adjusted(0, 0, -1, -1));
    }

    const EventList& events = model_->Events();
    const bool plot = PositionCount(events, {0, events.Count()}) > kPlottedLines;
    // The path: a line from pixel to pixel, skipping the moves that stay in
    // one pixel; while a button is held (a drag) in the button's colour.
    {
        LinePlotter plotter(image);
        QPainter p;
        if (!plot) p.begin(&image);
        QPoint last(INT_MIN, INT_MIN);
        bool have = false;
        uint16_t held = Move;
        for (int i = 0; i < events.Count(); ++i) {
            const RecordEvent& e = events[i];
            if (!HasPosition(e.kind)) continue;
            const QPoint at = ToView(e.x, e.y).toPoint();
            if (have && at != last) {
                const QColor c = held == Move ? kPath : ClickColour(held);
                const int thickness = held == Move ? 1 : 2;
                if (plot) {
                    plotter.Line(last, at, c.rgb(), thickness);
                } else {
                    p.setPen(QPen(c, thickness));
                    p.drawLine(last, at);
                }
            }
            if (IsButtonDown(e.kind)) held = e.kind;
            if (IsButtonUp(e.kind)) held = Move;
            last = at;
            have = true;
        }
    }
    QPainter p(&image);
    // The clicks and wheel turns over the path, one a place and kind; the
    // more there are, the smaller, so that the path still shows between them.
    p.setRenderHint(QPainter::Antialiasing);
    int64_t actions = 0;
    for (int i = 0; i < events.Count(); ++i) actions += IsPointerAction(events[i].kind);
    const double radius =
        std::clamp(3.5 * std::sqrt(150.0 / double(std::max<int64_t>(actions, 1))), 1.5, 3.5);
    const int width = image.width(), height = image.height();
    std::vector<uint8_t> drawn(size_t(width) * size_t(height), 0);
    for (int i = 0; i < events.Count(); ++i) {
        const RecordEvent& e = events[i];
        if (!IsPointerAction(e.kind)) continue;
        const QPointF centre = ToView(e.x, e.y);
        const size_t cell = size_t(std::clamp(int(centre.y()), 0, height - 1)) * size_t(width) +
                            size_t(std::clamp(int(centre.x()), 0, width - 1));
        const uint8_t bit = uint8_t(1u << (e.kind == Wheel ? 3 : e.kind / 2));
        if (drawn[cell] & bit) continue;
        drawn[cell] |= bit;
        const QColor c = ClickColour(e.kind);
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        p.drawEllipse(ToView(e.x, e.y), radius, radius);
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

void EventPathView::DrawSelection(QImage& image) {
    image.fill(Qt::transparent);
    const EventList& events = model_->Events();
    // A long selection is plotted as a long record is; a short one smoothly.
    int64_t selected = 0;
    for (const RowRange& r : selection_) selected += PositionCount(events, r);
    const bool plot = selected > kPlottedLines;
    if (plot) {
        LinePlotter plotter(image);
        for (const RowRange& r : selection_) {
            QPoint last;
            bool have = false;
            for (int i = r.begin; i < r.end && i < events.Count(); ++i) {
                const RecordEvent& e = events[i];
                if (!HasPosition(e.kind)) continue;
                const QPoint at = ToView(e.x, e.y).toPoint();
                if (have && at == last) continue;
                plotter.Line(have ? last : at, at, kSelection.rgb(), 3);
                last = at;
                have = true;
            }
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int width = image.width(), height = image.height();
    std::vector<bool> ringed(size_t(width) * size_t(height), false);
    for (const RowRange& r : selection_) {
        p.setPen(QPen(kSelection, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPoint last;
        bool have = false;
        for (int i = r.begin; i < r.end && i < events.Count() && !plot; ++i) {
            const RecordEvent& e = events[i];
            if (!HasPosition(e.kind)) continue;
            const QPoint at = ToView(e.x, e.y).toPoint();
            if (!have)
                p.drawPoint(at);
            else if (at != last)
                p.drawLine(last, at);
            else
                continue;
            last = at;
            have = true;
        }
        // One ring a place, however many clicks there are.
        p.setPen(QPen(kSelection.darker(140), 1.5));
        p.setBrush(Qt::NoBrush);
        for (int i = r.begin; i < r.end && i < events.Count(); ++i) {
            if (!IsPointerAction(events[i].kind)) continue;
            const QPointF at = ToView(events[i].x, events[i].y);
            const int px = std::clamp(int(at.x()), 0, width - 1);
            const int py = std::clamp(int(at.y()), 0, height - 1);
            if (ringed[size_t(py) * size_t(width) + size_t(px)]) continue;
            ringed[size_t(py) * size_t(width) + size_t(px)] = true;
            p.drawEllipse(at, 5.5, 5.5);
        }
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
        selectionDirty_ = true;
    }
    if (selectionDirty_) {
        selectionPicture_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        selectionPicture_.setDevicePixelRatio(dpr);
        DrawSelection(selectionPicture_);
        selectionDirty_ = false;
    }
    QPainter p(this);
    p.drawImage(0, 0, picture_);
    if (!selection_.empty()) p.drawImage(0, 0, selectionPicture_);

    const EventList& events = model_->Events();
    p.setRenderHint(QPainter::Antialiasing);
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
