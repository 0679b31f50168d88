#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The texts and ids that differ between the two recorders' countdowns.
struct ShutdownDlgVariant {
    QString prompt;
    int immediateId;
};

// The 60-second countdown shown modally after a repeat run when the shutdown
// option is on. It ends with Rejected (Cancel, Esc, Enter or the close box),
// or with kShutdownFailed after the system refused the shutdown (a box says
// why); while the shutdown is under way it stays open showing
// "Shutting down..." until the system ends the program or the user cancels.
class CShutdownDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kCountdownLineId = 1001;
    static constexpr int kCancelId = 2;
    static constexpr int kStartSeconds = 60;
    static constexpr int kShutdownFailed = 3;  // the result after a refused shutdown

    // The program's own countdown (Identity().shutdownPrompt and its id).
    explicit CShutdownDlg(QWidget* parent = nullptr);
    CShutdownDlg(QWidget* parent, const ShutdownDlgVariant& variant);
    ~CShutdownDlg() override;

    int SecondsLeft() const { return secondsLeft_; }
    // One second of the countdown; the timer calls it once a second.
    void Tick();
    // "Shutdown Immediate".
    void ShutdownNow();

  protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void StopTimer();
    void StartShutdown();

    QLabel* countdown_ = nullptr;
    int secondsLeft_ = kStartSeconds;
    int timerId_ = 0;
};
