#pragma once

#include <QString>

#include <memory>
#include <mutex>

#include "engine/replay/repeat_session.h"

class CProgDlg;
class RecorderWindow;

// The windows of a repeat run of the main window's selected record: the
// main window hidden and brought back, the progress window, the boxes, the
// hand-move notice and the shutdown countdown.
class RepeatWindowHost : public RepeatHost {
  public:
    explicit RepeatWindowHost(RecorderWindow* dlg);
    ~RepeatWindowHost() override;

    QString Text() override;
    void SetText(const QString& text) override;
    void TellFailure(RepeatFailure failure, const QString& text) override;
    void CloseLater() override;
    void HideForRun(bool minimise) override;
    void OpenProgress(RunFlags& flags, uint32_t totalMs) override;
    void SetProgress(uint32_t ms) override;
    void CloseProgress() override;
    void Pump() override;
    void WaitWithEvents(int64_t deadlineUs, const std::function<bool()>& done) override;
    bool CloseRequested() override;
    void ShowHandMoveNotice() override;
    bool RunCountdown() override;
    void EndStoppedProgram() override;
    void CloseWindow() override;
    void ShowAgain(bool activate) override;

  private:
    RecorderWindow* dlg_;
    std::mutex progressLock_;  // the player's pause reads the status line meanwhile
    std::unique_ptr<CProgDlg> progress_;
};

// One repeat run of the main window's selected record (the Repeat command,
// the start-repeating hotkey, a double click in the library and the command
// line all end up here), shown by the given host or by the window's own.
// Runs on the user-interface thread and keeps pumping its events; the
// events are played by a player thread.
void RepeatRun(RecorderWindow* dlg);
void RepeatRun(RecorderWindow* dlg, RepeatWindowHost& host);
