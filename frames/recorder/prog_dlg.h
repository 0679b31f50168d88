#pragma once

#include <QDialog>
#include <QString>

#include <mutex>

#include "ui/floating_window.h"

class CXPButton;
class QLabel;
class QProgressBar;
struct RunFlags;

// "Paused, Press %s to Continue" with the text of the pause hotkey setting:
// what the replay's pause shows on the status line.
QString FormPausedStatusText();

// The floating progress window of a repeat run: status line, progress bar and,
// where the program has it, the line "Press <stop-repeating hotkey> to Stop"
// while that hotkey is registered. It owns the stop-repeating hotkey (sets
// the run's UserStopped and Stop) and, where the program can pause, the pause
// hotkey (toggles Paused) for its whole life, also while it is not shown. When one
// of them cannot be registered it has a Stop button doing what the stop
// hotkey does, and is shown whatever NoProgWnd says, so a run can always be
// stopped. It cannot be closed from the keyboard or the window manager; the
// run that created it destroys it.
class CProgDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kStatusId = 1001;
    static constexpr int kProgressId = 1003;
    static constexpr int kHotkeyLineId = 1027;
    static constexpr int kStopButtonId = 1002;
    static constexpr int kStopHotkeyId = 32771;
    static constexpr int kPauseHotkeyId = 32793;

    // Clears the run's Paused and
    // UserStopped, registers both hotkeys (a message tells when one is taken)
    // and sets up the dodge timer. The flags outlive the window. A taken
    // hotkey is told as UseHotkey tells it for a command-line run or not.
    explicit CProgDlg(RunFlags& flags, QWidget* parent = nullptr, bool commandLineRun = false);
    ~CProgDlg() override;

    // Places the window at the bottom-right corner of the work area and shows
    // it without activation, unless the NoProgWnd option is set (and the stop
    // hotkey works).
    void Present();

    // The progress bar: range 0..total and the current position.
    void SetProgressRange(int total);
    void SetProgressPos(int pos);

    // The status line, from any thread. Set takes effect on the window at
    // once for StatusText and is posted to the user-interface thread for the
    // label; StatusText returns the text last set.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // The flags of the run it serves.
    const RunFlags& ServedFlags() const { return flags_; }

    // One tick of the one-second dodge timer (DodgeTimer: only while the
    // cursor is on the window).
    void OnTimerTick();
    const CursorDodge& Dodge() const { return dodge_; }
    bool DodgeTimerRunning() const { return dodgeTimer_.Running(); }

  public slots:
    void reject() override {}  // Esc does not close it

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    RunFlags& flags_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* hotkeyLine_ = nullptr;     // only with Identity().progressHotkeyLine
    CXPButton* stopButton_ = nullptr;  // only when a hotkey could not be registered
    mutable std::mutex textLock_;
    QString statusText_;
    CursorDodge dodge_;
    DodgeTimer dodgeTimer_{this, &dodge_};
    bool stopRegistered_ = false;
    bool pauseRegistered_ = false;
};
