#pragma once

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"

class XUser;
class XWindows;

// One of the two recorders and what tells its windows and hotkeys apart.
struct RecorderKind {
    QString path;
    QString title;      // the main window's title, and its boxes'
    QString extension;  // of its records, with the dot
    // The keysym held with F1 (record), F3 (repeat) and F2 (stop a repeat);
    // a recording stops with Shift+F2 in both.
    unsigned modifier;
};
const RecorderKind& OrrindelRecorder();
const RecorderKind& CorvaneRecorder();

// Orrindel or Corvane run for real, driven as a person at the display drives
// it: its hotkeys typed through XTest, its windows found through the window
// manager's lists (the stop window by its size, the others by their titles).
// The test's own XUser and XWindows do the typing and the looking.
class RecorderDriver {
  public:
    static constexpr QSize kStopWindowSize{120, 50};
    static constexpr QSize kProgressWindowSize{260, 78};

    RecorderDriver(const RecorderKind& kind, XUser& user, XWindows& windows);
    RecorderDriver(const RecorderDriver&) = delete;
    RecorderDriver& operator=(const RecorderDriver&) = delete;

    bool Ok() const { return program_.Ok(); }
    const RecorderKind& kind() const { return kind_; }
    ProgramUnderTest& program() { return program_; }
    const ProgramUnderTest& program() const { return program_; }
    QString records() const { return program_.records(); }
    // The copy started last, and its main window (0 before Start found one).
    QProcess* process() const { return process_; }
    unsigned long main() const { return main_; }

    // Starts a copy with these arguments and waits until it is running.
    QProcess* Launch(const QStringList& args = {});
    // Starts a copy, waits for its main window to show and take the focus,
    // and for its hotkeys; the window, 0 on time-out.
    unsigned long Start(const QStringList& args = {});

    // The mapped top-level windows of the copy, as the window manager lists them.
    std::vector<unsigned long> Windows();
    // The first mapped window whose title starts so, other than the stop
    // window (the window manager may add to a title); 0 when none.
    unsigned long Window(const QString& title);
    // A mapped window of this size; 0 when none.
    unsigned long OfSize(QSize size);
    unsigned long StopWindow() { return OfSize(kStopWindowSize); }
    unsigned long ProgressWindow() { return OfSize(kProgressWindowSize); }
    int StopWindowCount();
    bool MainShown();

    // The record hotkey tapped; then WaitForRecording.
    bool StartRecording();
    // The recording runs: the main window gone and the stop window up, whose
    // stop hotkey holds a moment later.
    bool WaitForRecording();
    // Shift+F2 tapped.
    void StopRecording();
    // The save dialog, once it has the keyboard; 0 on time-out.
    unsigned long WaitForSaveDialog();
    // Return in the save dialog (its proposed name) and the file the records
    // folder gained; empty on time-out. Waits for the main window to take
    // the focus back.
    QString SaveUnderTheProposedName();

    void StartRepeat();  // the repeat hotkey tapped
    void StopRepeat();   // the stop hotkey of a repeat tapped

    // A close request to the main window, as its close box sends; true once
    // the copy has ended, with status 0.
    bool Close();

  private:
    QStringList RecordFiles() const;

    RecorderKind kind_;
    XUser& user_;
    XWindows& windows_;
    ProgramUnderTest program_;
    QProcess* process_ = nullptr;
    unsigned long main_ = 0;
};
