#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QObject>
#include <QPoint>

class QWidget;

// What the stop window and the progress window share: their corner places on
// the work area, their white face with a blue border, their window flags, and
// the dodge that moves them out of the cursor's way.

// Moves the window, keeping its size, so that its right and bottom edges
// touch those of the primary screen's work area.
void PlaceBottomRight(QWidget* window);
// The same with its left edge at x = 0 and its bottom edge on the work area's.
void PlaceBottomLeft(QWidget* window);

inline constexpr QColor kFloatingFace{255, 255, 255};
inline constexpr QColor kFloatingBorder{36, 93, 219};

// Fills the window white and draws a one-pixel border around it.
void PaintFloatingFace(QWidget* window);

// Makes a window float: on top of others, without a frame, never taking the
// keyboard focus, shown without activation.
void MakeFloating(QWidget* window);

// The hover counter of a floating window. On every tick of its one-second
// timer: while the cursor lies on the window the counter grows, and on the
// third tick in a row the window moves to the other bottom corner (to the
// left one unless its left edge is at 0, else to the right one).
class CursorDodge {
  public:
    // One timer tick with the cursor at cursor. True when the window moved.
    bool Tick(QWidget* window, const QPoint& cursor);
    // One timer tick at the cursor's current position.
    bool Tick(QWidget* window);
    int Count() const { return count_; }

  private:
    int count_ = 0;
};

// The one-second timer of a window's dodge, running only while the cursor is
// on the window (from the window's Enter to its Leave): a window the cursor
// is not on wakes nobody, and nothing reads the cursor once a second for
// nothing. A tick that finds the cursor off the window, or moves the window,
// stops it until the next Enter.
class DodgeTimer : public QObject {
  public:
    DodgeTimer(QWidget* window, CursorDodge* dodge);
    bool Running() const { return timer_.isActive(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    QWidget* window_;
    CursorDodge* dodge_;
    QBasicTimer timer_;
};
