#pragma once

#include <QDialog>
#include <QIcon>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

#include "frames/autoinput/autoinput_identity.h"
#include "platform/input_seam.h"
#include "platform/wait.h"

class CMenuEx;
class QPushButton;
class QVBoxLayout;

// Command and control ids the frame handles.
namespace AutoInputCmd {
constexpr int Start = 1000;  // Start button, start hotkey
constexpr int Stop = 1001;   // Stop button
constexpr int About = 32773;
constexpr int Update = 32775;
constexpr int Help = 32776;
constexpr int Exit = 32777;
}  // namespace AutoInputCmd

// Hotkey ids: Ctrl+F1 starts a run, Ctrl+F2 stops it.
constexpr int kHotkeyStart = 32771;
constexpr int kHotkeyStop = 32772;

// The main window Fennick and Sapphel share: caption and icon, the menu bar
// ("&File": "E&xit"; "&Help": "About", "Update", "Help", the Help item with
// image 0 of the program's menu images), the Start and Stop buttons on top,
// the RGB(246, 246, 246) background, the about box, the two hotkeys, the run
// guard and the wait that serves the window during a run, and closing. Enter
// and Esc do nothing; the window closes through its close box or File Exit
// only, and closing saves nothing.
//
// How a program plugs in: derive from AutoInputWindow and
//   - BuildBody: add the program's controls under the Start and Stop buttons
//     (give each its id with SetControlId);
//   - LoadSettings: fill them from the settings file
//     (AutoInputFolders().settingsFile);
//   - AfterLoad: apply the enabling rules for the loaded values;
//   - StartCommand: the whole run, called for the Start command (Start button,
//     and the start hotkey, through the event loop). It begins with
//     TryBeginRun (false: a run is active, return at once), sets the stop
//     flag to 0 with ClearStop, waits with WaitDuringRun (or the waits of
//     platform/wait.h on StopFlag), and ends with EndRun;
//   - OnProgramCommand: the program's own command ids;
//   - OnStopHotkey: what Ctrl+F2 does besides stopping a run.
// The application (AutoInputApp) constructs the window and calls InitDialog
// before running it modally.
class AutoInputWindow : public QDialog {
    Q_OBJECT
  public:
    explicit AutoInputWindow(const AutoInputIdentity& identity, QWidget* parent = nullptr);
    ~AutoInputWindow() override;

    // Builds the frame and the body, loads the settings, applies the rules
    // (the Stop button disabled), then registers Ctrl + F1 and Ctrl + F2; a
    // combination taken by another program shows "Hotkey 'Ctrl + F1'
    // conflict!" (or F2) with what to do, and the program goes on without
    // it, trying again every few seconds. The Start and Stop captions name a
    // hotkey only while it is registered.
    void InitDialog();

    // Runs a command by id: the frame's, then the program's; false for an
    // unknown id.
    bool OnCommand(int id);

    const AutoInputIdentity& Identity() const { return identity_; }
    CMenuEx* Menu() const { return menu_.get(); }
    QPushButton* StartButton() const { return start_; }
    QPushButton* StopButton() const { return stop_; }

    bool IsRunning();
    bool StopRequested() const { return stopFlag_ != 0; }
    // Stop button, Ctrl+F2 and closing: a run ends at its next test, and a
    // wait under way ends at once.
    void RequestStop() { stopFlag_ = 1; }

    // Waits until deadlineUs (NowUs, platform/clock.h), to the microsecond,
    // serving the window's events meanwhile; ends at once on a stop request.
    void WaitDuringRun(int64_t deadlineUs);

    // The window's rectangle on the screen, frame included (while minimised
    // a small one at (kMinimizedAt, kMinimizedAt), off every screen), and
    // whether it is the active window.
    static constexpr int kMinimizedAt = -32000;
    QRect WindowRect() const;
    bool IsForeground() const;

    // The hotkey events arrive here.
    bool event(QEvent* e) override;

  public slots:
    // Closing (close box, File Exit): sets the stop flag, unregisters the
    // hotkeys and ends the modal loop.
    void reject() override;

  protected:
    virtual void BuildBody(QVBoxLayout* body) = 0;
    virtual void LoadSettings() = 0;
    virtual void AfterLoad() {}
    virtual void StartCommand() = 0;
    virtual bool OnProgramCommand(int id);
    // Called after the stop hotkey (Ctrl+F2) set the stop flag, whether or
    // not a run is active.
    virtual void OnStopHotkey() {}

    // The run guard: false when a run is already active, or when the
    // desktop refuses its leave to inject (asked first, the refusal shown in
    // a box); otherwise marks the window running, and the thread
    // time-critical for the run (real-time scheduling where granted). EndRun
    // clears both.
    bool TryBeginRun();
    void EndRun();
    void ClearStop() { stopFlag_ = 0; }
    // Before a run's first input: waits until Ctrl and F1 are up, so that a
    // run started by its hotkey neither plays into the hotkey's keyboard
    // grab nor with Ctrl held (at most kKeysUpLimitUs, platform/keys_up_wait.h;
    // at once when they are up, as after the Start button).
    void LetStartKeysGo();
    const std::atomic<int>& StopFlag() const { return stopFlag_; }

    // Minimised without being activated; brought to the front and
    // activated (a minimised window stays minimised).
    void MinimizeWithoutActivating();
    void BringToForeground();

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void BuildMenu();
    void RegisterHotkeys();
    void RetryHotkeys();
    void ShowHotkeyCaptions();
    void UnregisterHotkeys();
    void ShowAbout();
    void CloseWindow();

    AutoInputIdentity identity_;
    std::unique_ptr<CMenuEx> menu_;
    bool startRegistered_ = false;
    bool stopRegistered_ = false;
    QTimer retryHotkeys_;  // while a hotkey is missing: another program may let it go
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    std::mutex lock_;  // the run guard's lock
    int running_ = 0;
    bool askingDesktop_ = false;  // UI thread only
    // The held-input watcher hears of the run once, not of every click.
    std::unique_ptr<HeldInputSession> heldSession_;
    WakingFlag stopFlag_{0};
    bool closing_ = false;
};
