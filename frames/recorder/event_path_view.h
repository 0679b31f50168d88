#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "engine/record/event_edits.h"

class EventTableModel;

// The event editor's picture of a record: the screen's outline, the
// pointer's path over it and the clicks (left red, right green, middle
// orange, wheel turns blue), the selected events drawn over them in the
// selection colour and the current event ringed. A click picks the event
// drawn nearest to it. The picture of the whole record is drawn once per
// change and size, a point a pixel, so a record of millions of events
// repaints as fast as a small one.
class EventPathView : public QWidget {
    Q_OBJECT
  public:
    EventPathView(const EventTableModel* model, QWidget* parent = nullptr);

    void SetSelection(const RowRanges& rows);
    void SetCurrent(int row);
    // The record changed: drawn again at the next paint.
    void Invalidate();

    QSize sizeHint() const override { return {360, 240}; }
    QSize minimumSizeHint() const override { return {160, 110}; }

  signals:
    void EventClicked(int row);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    void UpdateFrame();
    QPointF ToView(int x, int y) const;
    void DrawRecord(QImage& image);
    void DrawSelection(QImage& image);

    const EventTableModel* model_;
    RowRanges selection_;
    int current_ = -1;
    QImage picture_;
    bool dirty_ = true;
    QImage selectionPicture_;  // the selection, drawn over the picture
    bool selectionDirty_ = true;
    QRectF screen_;   // the screens' outline in the view
    QPointF origin_;  // a record point p is at origin_ + p * scale_ in the view
    double scale_ = 1.0;
};
