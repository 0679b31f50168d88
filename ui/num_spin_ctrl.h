#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QToolButton;

// The arrow control beside a CNumEdit: an up and a down arrow that step the
// field (its buddy) by one step a click, faster while an arrow is held, and
// the Up and Down keys in the field do the same. It never writes the field's
// text itself; the field formats and clamps (CNumEdit::StepValue). Its own
// position runs from 0 to 1000 and is put back to the middle (500) whenever
// a change would take it to an end, so the arrows never stop working.
//
//   auto* field = new CNumEdit(dialog);
//   auto* spin = new CNumSpinCtrl(dialog);
//   spin->SetBuddy(field);        // sits at the field's right edge
//   spin->SetRange(1, 10000000);  // passed on to the field
class CNumSpinCtrl : public QWidget {
    Q_OBJECT
  public:
    explicit CNumSpinCtrl(QWidget* parent = nullptr);
    ~CNumSpinCtrl() override;

    static constexpr int kLower = 0;
    static constexpr int kUpper = 1000;
    static constexpr int kCentre = 500;

    // Sets its own range to 0 … 1000 and passes minimum and maximum on to
    // the buddy when that is a CNumEdit.
    void SetRange(float minimum, float maximum);

    // Ties the control to its field. A field not managed by a layout gives
    // up the right part of its rectangle, where the arrows then sit.
    void SetBuddy(QWidget* buddy);
    QWidget* Buddy() const { return buddy_; }

    int Position() const { return position_; }
    void SetPosition(int position);

    // One change of delta (positive up): recentres the position at an end,
    // steps the buddy, then moves the position. What a click on an arrow or
    // an arrow key in the field does.
    void Delta(int delta);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    QSize sizeHint() const override;

  signals:
    // After a change: the new position and the change that led to it.
    void PositionChanged(int position, int delta);

  protected:
    // The notification of a change (position p, change d) before it is
    // applied; may move p. Steps a CNumEdit buddy by d.
    virtual void OnDeltaPos(int& position, int delta);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ArrowPressed(int direction);
    void ArrowRepeat();
    int Acceleration() const;

    QPointer<QWidget> buddy_;
    QToolButton* up_;
    QToolButton* down_;
    QElapsedTimer held_;  // since the arrow was pressed, for acceleration
    QTimer repeat_;
    int direction_ = 0;  // of the arrow held
    int position_ = kLower;
};
