#include "frames/recorder/event_timeline.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/record/record_text.h"
#include "frames/recorder/event_table_model.h"

namespace {

const QColor kBackground(246, 246, 246);
const QColor kTrack(255, 255, 255);
const QColor kEdge(170, 170, 170);
const QColor kMoves(120, 150, 205);
const QColor kClicks(210, 40, 40);
const QColor kKeys(120, 60, 170);
const QColor kSelection(245, 140, 0, 90);

constexpr int kScaleHeight = 18;
constexpr int kLanes = 3;

// A step between the scale's marks that gives about 80 pixels between them.
uint64_t ScaleStep(uint64_t lengthMs, int width) {
    const uint64_t steps[] = {1,       2,       5,        10,       20,       50,      100,
                              200,     500,     1000,     2000,     5000,     10000,   15000,
                              30000,   60000,   120000,   300000,   600000,   900000,  1800000,
                              3600000, 7200000, 10800000, 21600000, 43200000, 86400000};
    const double wanted = double(lengthMs) * 80.0 / std::max(1, width);
    for (uint64_t s : steps) {
        if (double(s) >= wanted) return s;
    }
    return uint64_t(std::ceil(wanted / 86400000.0)) * 86400000;
}

int LaneOf(uint16_t kind) {
    if (kind == Move) return 0;
    if (IsKeyKind(kind)) return 2;
    return 1;
}

}  // namespace

EventTimeline::EventTimeline(const EventTableModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Moves, clicks and keys over time; click to pick an event"));
}

void EventTimeline::SetSelection(const RowRanges& rows) {
    selection_ = rows;
    update();
}

void EventTimeline::SetCurrent(int row) {
    current_ = row;
    update();
}

void EventTimeline::Invalidate() {
    dirty_ = true;
    update();
}

void EventTimeline::resizeEvent(QResizeEvent*) {
    dirty_ = true;
}

QRect EventTimeline::Track() const {
    return rect().adjusted(44, 4, -10, -kScaleHeight - 2);
}

double EventTimeline::XOfTime(uint64_t ms) const {
    const QRect t = Track();
    const uint64_t length = std::max<uint64_t>(model_->LengthMs(), 1);
    return t.left() + double(ms) * (t.width() - 1) / double(length);
}

void EventTimeline::DrawRecord(QImage& image) {
    image.fill(kBackground);
    QPainter p(&image);
    const QRect t = Track();
    p.setPen(kEdge);
    p.setBrush(kTrack);
    p.drawRect(t.adjusted(0, 0, -1, -1));
    const int laneHeight = t.height() / kLanes;
    const char* names[kLanes] = {"Moves", "Clicks", "Keys"};
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    p.setFont(small);
    p.setPen(QColor(90, 90, 90));
    for (int lane = 0; lane < kLanes; ++lane) {
        p.drawText(QRect(0, t.top() + lane * laneHeight, t.left() - 4, laneHeight),
                   Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(names[lane]));
    }

    // How many events of each lane fall into each column of pixels.
    const EventList& events = model_->Events();
    const int width = std::max(1, t.width());
    std::vector<uint32_t> counts(size_t(width) * kLanes, 0);
    for (int i = 0; i < events.Count(); ++i) {
        const int column = std::clamp(int(XOfTime(model_->StartMs(i))) - t.left(), 0, width - 1);
        ++counts[size_t(LaneOf(events[i].kind)) * size_t(width) + size_t(column)];
    }
    const QColor colours[kLanes] = {kMoves, kClicks, kKeys};
    for (int lane = 0; lane < kLanes; ++lane) {
        const int top = t.top() + lane * laneHeight + 2;
        const int height = laneHeight - 4;
        for (int column = 0; column < width; ++column) {
            const uint32_t n = counts[size_t(lane) * size_t(width) + size_t(column)];
            if (n == 0) continue;
            // Moves shade by how many there are; every click and key shows in full.
            QColor c = colours[lane];
            if (lane == 0) c.setAlpha(std::min(255, 70 + int(n) * 30));
            p.setPen(c);
            p.drawLine(t.left() + column, top, t.left() + column, top + height);
        }
    }

    // The scale in seconds.
    const uint64_t length = model_->LengthMs();
    const uint64_t step = ScaleStep(std::max<uint64_t>(length, 1), width);
    p.setPen(QColor(90, 90, 90));
    for (uint64_t ms = 0; ms <= length; ms += step) {
        const int x = int(XOfTime(ms));
        p.drawLine(x, t.bottom() + 1, x, t.bottom() + 4);
        // Whole seconds without their zeros.
        QString label = EditorTimeText(ms);
        if (step % 1000 == 0) label.chop(4);
        p.drawText(QRect(x - 40, t.bottom() + 5, 80, kScaleHeight), Qt::AlignHCenter | Qt::AlignTop,
                   label + (ms < 60000 ? QStringLiteral(" s") : QString()));
    }
}

void EventTimeline::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (dirty_ || picture_.size() != size() * dpr) {
        picture_ = QImage(size() * dpr, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(dpr);
        DrawRecord(picture_);
        dirty_ = false;
    }
    QPainter p(this);
    p.drawImage(0, 0, picture_);
    const QRect t = Track();
    const int count = model_->Count();
    for (const RowRange& r : selection_) {
        if (r.begin >= count) continue;
        const int last = std::min(r.end, count) - 1;
        const double x0 = XOfTime(model_->StartMs(r.begin));
        const double x1 = XOfTime(model_->StartMs(last) + model_->Events()[last].delay);
        p.fillRect(QRectF(x0 - 1, t.top() + 1, std::max(2.0, x1 - x0 + 2), t.height() - 2),
                   kSelection);
    }
    if (current_ >= 0 && current_ < count) {
        const double x = XOfTime(model_->StartMs(current_));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(x, t.top() - 2), QPointF(x, t.bottom() + 2));
    }
}

void EventTimeline::PickAt(double x) {
    const QRect t = Track();
    if (model_->Count() == 0 || t.width() <= 1) return;
    const double fraction = std::clamp((x - t.left()) / (t.width() - 1), 0.0, 1.0);
    const uint64_t ms = uint64_t(std::llround(fraction * double(model_->LengthMs())));
    emit EventClicked(model_->RowAtTime(ms));
}

void EventTimeline::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) PickAt(e->position().x());
}

void EventTimeline::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) PickAt(e->position().x());
}
