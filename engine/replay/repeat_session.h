#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "engine/replay/repeat_settings.h"
#include "engine/replay/replay.h"

// Why a run ended before it began.
enum class RepeatFailure {
    RecordNotLoaded,  // the file could not be opened or read
    RecordEmpty,      // the record has no events
};

// What a repeat run needs of the program that shows it. The run calls it on
// the thread it runs on (the user-interface thread), except Text and SetText
// (the status line), which the player's pause also calls from its thread.
class RepeatHost : public StatusLineSeam {
  public:
    // The record failed to load or is empty: a box, or for a run the
    // command line asked for also a report to its caller.
    virtual void TellFailure(RepeatFailure failure, const QString& text) = 0;
    // The program has nothing left to do: its window closes once the
    // current event has been served.
    virtual void CloseLater() = 0;

    // The main window goes out of the way for the run: minimised without
    // activation first when the window is to stay minimised, then hidden.
    virtual void HideForRun(bool minimise) = 0;
    // The progress window: made (its stop and pause hotkeys set the run's
    // flags, its making clears Paused and UserStopped) and shown, moved,
    // and gone. Progress counts milliseconds of the record.
    virtual void OpenProgress(RunFlags& flags, uint32_t totalMs) = 0;
    virtual void SetProgress(uint32_t ms) = 0;
    virtual void CloseProgress() = 0;

    // Serves what is pending of the program's events, once.
    virtual void Pump() = 0;
    // Serves the program's events until deadlineUs (kNoDeadline: none) or
    // until done() holds (looked at after every wake).
    virtual void WaitWithEvents(int64_t deadlineUs, const std::function<bool()>& done) = 0;

    // A close request came during the run: the window is not brought back.
    virtual bool CloseRequested() = 0;

    // The user's hand took the mouse and stopped the run: the notice that
    // says so (unless the user turned it off).
    virtual void ShowHandMoveNotice() = 0;
    // The shutdown countdown; true while the shutdown is under way (the
    // countdown stays open until the system ends the program), false when
    // it was cancelled or failed.
    virtual bool RunCountdown() = 0;
    // The end of an unattended run: the program ends at once with the
    // user-stopped status, or its window closes.
    virtual void EndStoppedProgram() = 0;
    virtual void CloseWindow() = 0;
    // The end of a run the user watches: the window comes back in front
    // (activate), or minimised without activation.
    virtual void ShowAgain(bool activate) = 0;
};

// What a repeat run is built from.
struct RepeatSessionSettings {
    QString recordPath;
    RepeatSettings repeat;
    bool commandLineRun = false;  // started by the command line: nothing pressed to wait for
    bool stayOpen = true;         // false: the program ends with the run
    bool moveNoStop = false;      // the user's hand never stops the run
    // From the program: keys played, a box for an empty record, the delay
    // status after every pass even without a delay, the player's priority.
    bool playKeys = true;
    bool emptyRecordMessage = true;
    bool delayStatusEveryPass = false;
    bool playerTimeCritical = false;
    // The start hotkey's key and modifier keys (0: none), waited up with the
    // mouse buttons before a run the user started plays.
    std::array<unsigned, 4> startKeys{};
    QString pausedText;  // the status line while paused
};

// One repeat run: the record opened, its passes asked of a player thread of
// its own (delays between them, the progress shown), and the end the
// settings ask for. It owns the run's flags and the context the player
// plays from; the player is joined before Run returns.
class RepeatSession {
  public:
    explicit RepeatSession(RepeatSessionSettings settings);
    ~RepeatSession();
    RepeatSession(const RepeatSession&) = delete;
    RepeatSession& operator=(const RepeatSession&) = delete;

    // The run's flags: a close request or a crash sets Stop.
    RunFlags& RunState() { return context_.flags; }

    void Run(RepeatHost& host);

  private:
    bool Load(RepeatHost& host);
    void PlayPasses(RepeatHost& host);
    void AwaitPass();
    void ReleaseAfterPass();
    void End(RepeatHost& host);

    const RepeatSessionSettings settings_;
    ReplayContext context_;
};
