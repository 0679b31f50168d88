#pragma once

#include <cstdint>
#include <functional>

#include "engine/record/capture.h"
#include "engine/record/record_file.h"
#include "engine/record/run_flags.h"
#include "platform/virtual_keys.h"

// What a recording needs of the program that shows it, all on the
// user-interface thread.
class RecordHost {
  public:
    virtual ~RecordHost() = default;

    // The main window goes out of the way for the recording.
    virtual void HideForRecording() = 0;
    // The capture hooks could not be had: the box with the hooks' error code.
    virtual void TellHookFailure(uint32_t error) = 0;
    // The stop window: made and shown (its button and hotkey set the
    // recording's Stop), and gone; true when its hotkey stopped the
    // recording (its keystrokes are then the last ones captured).
    virtual void OpenStopWindow(RunFlags& flags) = 0;
    virtual bool CloseStopWindow() = 0;
    // Serves the program's events, calling check every intervalMs, until
    // check returns true.
    virtual void RunUntil(int intervalMs, const std::function<bool()>& check) = 0;
    // The main window comes back, unless a close request came meanwhile.
    virtual void BringBack() = 0;
    virtual bool CloseRequested() = 0;
    // Nothing was captured in the first seconds: the box that says so.
    virtual void TellIdleCancel() = 0;
    // The capture, offered for saving.
    virtual void OfferSave(const EventList& events) = 0;
    // Another recording or a repeat may start from now on.
    virtual void RecordingOver() = 0;
};

// What a recording is built from.
struct RecordSessionSettings {
    int displayScale = 96;        // the display's dpi, the hooks' points are divided by
    bool captureKeyboard = true;  // the program records keys
    HotkeyValue startHotkey;      // its keystrokes are left out of the record
    HotkeyValue stopHotkey;
};

// One recording: the hooks installed, the stop window shown until the user
// stops (or until it ends by itself because nothing was captured in its
// first 5 seconds), the start and stop hotkeys' keystrokes taken out, and
// the capture offered for saving. It owns its flags and its capture.
class RecordSession {
  public:
    explicit RecordSession(RecordSessionSettings settings);
    RecordSession(const RecordSession&) = delete;
    RecordSession& operator=(const RecordSession&) = delete;

    // The recording's flags: a close request sets Stop.
    RunFlags& RunState() { return flags_; }

    void Run(RecordHost& host);

  private:
    const RecordSessionSettings settings_;
    RunFlags flags_;
    Capture capture_;
};
