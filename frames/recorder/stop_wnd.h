#pragma once

#include <QWidget>

#include "ui/floating_window.h"

class CXPButton;
struct RunFlags;

// The small floating window shown while a recording runs (120 x 50, wider
// only when its caption needs it): a Stop button captioned
// "Stop (<stop-recording hotkey>)" and that hotkey. Either sets the
// recording's flag Stop and closes the window. Created by capture when the recording starts,
// destroyed when its loop ends.
class CStopWnd : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 50;
    static constexpr int kButtonId = 1002;
    static constexpr int kStopHotkeyId = 32771;
    // The smallest the caption's font gets before the window widens instead.
    static constexpr double kSmallestCaptionPoints = 7.5;

    // Reads the hotkey from the settings, registers it (a message tells when
    // it is taken) and sets up the dodge timer. The window is placed and shown
    // by Present. The flags outlive the window.
    explicit CStopWnd(RunFlags& flags, QWidget* parent = nullptr);
    ~CStopWnd() override;

    // At the bottom-right corner of the work area, shown without activation.
    void Present();

    // One tick of the one-second dodge timer (DodgeTimer: only while the
    // cursor is on the window).
    void OnTimerTick();
    const CursorDodge& Dodge() const { return dodge_; }
    // The recording was stopped by the hotkey (not by the button): its
    // keystrokes are the last ones captured.
    bool StoppedByHotkey() const { return stoppedByHotkey_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void StopRecording();

    RunFlags& flags_;
    CXPButton* button_ = nullptr;
    CursorDodge dodge_;
    DodgeTimer dodgeTimer_{this, &dodge_};
    bool hotkeyRegistered_ = false;
    bool stoppedByHotkey_ = false;
};
