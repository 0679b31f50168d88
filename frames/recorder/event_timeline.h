#pragma once

#include <QImage>
#include <QWidget>

#include "engine/record/event_edits.h"

class EventTableModel;

// The event editor's timeline: the record's length from left to right with
// a scale in seconds, one lane for the pointer's moves, one for clicks and
// wheel turns and one for keys, the selected events shaded and the current
// event marked. A click or a drag picks the event at that time. Drawn once
// per change and size, a column of pixels at a time, so its cost does not
// grow with the number of events drawn into one column.
class EventTimeline : public QWidget {
    Q_OBJECT
  public:
    EventTimeline(const EventTableModel* model, QWidget* parent = nullptr);

    void SetSelection(const RowRanges& rows);
    void SetCurrent(int row);
    void Invalidate();

    QSize sizeHint() const override { return {600, 86}; }
    QSize minimumSizeHint() const override { return {200, 86}; }

  signals:
    void EventClicked(int row);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

  private:
    QRect Track() const;
    double XOfTime(uint64_t ms) const;
    void DrawRecord(QImage& image);
    void PickAt(double x);

    const EventTableModel* model_;
    RowRanges selection_;
    int current_ = -1;
    QImage picture_;
    bool dirty_ = true;
};
