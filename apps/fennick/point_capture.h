#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class InputGrab;
class QWidget;

// Takes a screen point from where the user puts the mouse: from Start on,
// the cursor's position is reported every millisecond as it moves, and any
// key press (but one made with Alt, which the desktop takes as a system
// key) or a left click anywhere on the screen ends the capture with the
// cursor's final position. The press that ends it is consumed.
//
// The pointer and keyboard are grabbed for the capture, so the ending press
// reaches no other program. When the grab cannot be had (another program
// holds the pointer or the keyboard), the capture still runs: the grab is
// tried again every 100 ms, and meanwhile a key press or left click in the
// window, or the window losing the focus to a click elsewhere, ends it.
class PointCapture : public QObject {
    Q_OBJECT
  public:
    using Report = std::function<void(QPoint)>;

    // window: the main window; report receives every position to show.
    PointCapture(QWidget* window, Report report);
    ~PointCapture() override;

    // Starts capturing (again, when already capturing): reports the cursor
    // at once.
    void Start();
    bool IsCapturing() const { return capturing_; }
    bool IsGrabbed() const;
    QPoint LastPoint() const { return last_; }

  protected:
    void timerEvent(QTimerEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void Finish();
    void TryGrab();
    void OnKey(bool systemKey);

    QPointer<QWidget> window_;
    Report report_;
    std::unique_ptr<InputGrab> grab_;
    int timerId_ = 0;
    int ticksUngrabbed_ = 0;
    bool capturing_ = false;
    QPoint last_{-1, -1};
};
