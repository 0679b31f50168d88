#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

#include "engine/record/run_flags.h"
#include "engine/replay/repeat_settings.h"

class QAbstractButton;
class QComboBox;
class QEvent;
class QPoint;
class QLineEdit;
class CMenuEx;
class QSlider;
class QTreeWidget;
class QWidget;
class EventList;
class RepeatWindowHost;

// Control ids of the main window.
namespace MainId {
constexpr int Record = 1000;       // Record button, also its command id
constexpr int Repeat = 1002;       // Repeat button, also its command id
constexpr int RepeatCount = 1004;  // numeric field
constexpr int ModeOnce = 1005;
constexpr int ModeTimes = 1006;
constexpr int DurationAmount = 1007;  // numeric field
constexpr int ModeForTime = 1008;
constexpr int RepeatCountSpin = 1009;
constexpr int DurationSpin = 1010;
constexpr int DurationUnit = 1011;  // drop-down list
constexpr int DelayOn = 1012;
constexpr int DelayHours = 1013;
constexpr int DelayHoursSpin = 1014;
constexpr int DelayMinutes = 1015;
constexpr int DelayMinutesSpin = 1016;
constexpr int DelaySeconds = 1017;
constexpr int DelaySecondsSpin = 1018;
constexpr int Speed = 1019;  // trackbar
constexpr int Library = 1020;
// Orrindel's ids of two boxes; a program's own are Identity().shutdownBoxId
// and randomDelayBoxId.
constexpr int Shutdown = 1035;
constexpr int RandomDelay = 1036;
constexpr int NoActivate = 1037;
constexpr int Optimize = 1041;
}  // namespace MainId

// Menu and system command ids of the main window.
namespace MainCmd {
constexpr int About = 16;  // system menu "&About <program>..."
constexpr int Record = 1000;
constexpr int Repeat = 1002;
constexpr int Open = 57601;
constexpr int Exit = 32778;
constexpr int EditRecord = 32779;
constexpr int DeleteRecord = 32780;
constexpr int Fennick = 32781;
constexpr int Options = 32782;
constexpr int HelpAbout = 32784;
constexpr int Update = 32786;
constexpr int Help = 32787;
constexpr int Corvane = 32789;
constexpr int Tessary = 32790;
constexpr int CompactUpgrade = 32790;  // the compact menu's Upgrade item
constexpr int Sapphel = 32794;
constexpr int Upgrade = 32795;
constexpr int EditEvents = 32796;  // Edit "Edit Events": the event editor
}  // namespace MainCmd

// Hotkey ids the main window registers for its whole life.
constexpr int kHotkeyStartRecord = 32774;
constexpr int kHotkeyStartRepeat = 32775;

// How the main window was started from the command line, read by the repeat run.
struct CommandLineState {
    // False only while a command-line start without "noquit" is running the
    // program: the main window is invisible and the program ends after the
    // first repeat run.
    bool stayOpen = true;
    // The current repeat was started by the command line: its options are not
    // saved, and a record that cannot be loaded closes the program. Cleared
    // by the Repeat command after the repeat it started has ended.
    bool commandLineRun = false;
};

// A recorder's main window: the repeat settings, the Record and Repeat buttons,
// the menu bar and the record library. Runs as the application's modal main
// dialog; every control keeps its id (FindControl) and every command is
// dispatched by id (OnCommand).
//
// Start-up: the constructor builds the controls, scans the library and sets
// up the menu. Then InitMainWindow (frames/recorder/command_line.h) runs either
//   - an interactive start: InitDialog loads the saved repeat options
//     (LoadRepeatOptions), then FinishInit applies the enabling rules and
//     registers the two start hotkeys; or
//   - a command-line start (frames/recorder/command_line.h): the controls are
//     set from the command line (SetRepeatMode, SetRepeatCount, ...) instead
//     of loading the saved options, the window may be made invisible
//     (SetInvisible), the record is handed to ShowRecordInLibrary,
//     CmdLine().commandLineRun is set, and FinishInit follows -- unless the
//     command line was malformed.
class RecorderWindow : public QDialog {
    Q_OBJECT
  public:
    explicit RecorderWindow(QWidget* parent = nullptr);
    ~RecorderWindow() override;

    // Interactive start: LoadRepeatOptions, then FinishInit. The start-up
    // (InitMainWindow) calls this or the command-line path before exec().
    void InitDialog();
    // The last start-up steps: UpdateModeControls, UpdateDelayControls,
    // RegisterMainHotkeys.
    void FinishInit();

    // Runs a command or menu item by id; false for an unknown id.
    bool OnCommand(int id);

    // The Record command: records a new record (frames/recorder/record_command.cpp).
    // Virtual so that tests of the window can stand in for the engines.
    virtual void RecordCommand();
    // The save dialog after a recording, and the record written.
    void SaveCapture(const EventList& events);
    // The Repeat command and the start-repeating hotkey: repeats the selected
    // record (frames/recorder/repeat_run.cpp), shown by the window's own
    // host or by the one given.
    virtual void StartRepeat();
    void StartRepeat(RepeatWindowHost& host);

    // Enabling rules of the repeat-mode and delay controls.
    void UpdateModeControls();
    void UpdateDelayControls();

    // Repeat settings <-> the program's repeat section of the settings file.
    void LoadRepeatOptions();
    void SaveRepeatOptions();

    // Record library.
    void ScanRecords();
    bool ShowRecordInLibrary(const QString& path);
    int RecordCount() const;
    QString RecordName(int row) const;
    QString RecordLocation(int row) const;
    // The first selected row, or -1.
    int SelectedRecord() const;
    QTreeWidget* RecordList() const { return list_; }
    // The menu bar.
    CMenuEx* Menu() const;

    // The repeat settings as the controls hold them now (what a repeat run
    // takes when it starts).
    RepeatSettings GetRepeatSettings() const;

    // Used by the command line: each sets its controls as the matching
    // keyword says (numbers as plain decimal text).
    void SetRepeatMode(RepeatMode mode);                 // sets one mode button, clears the others
    void SetRepeatCount(int n);                          // the count field
    void SetDuration(int n, DurationUnit unit);          // the length field and unit list
    void SetDelay(int hours, int minutes, int seconds);  // ticks the delay box, fills its fields
    void SetSpeed(int speed);                            // the slider keeps it within 0 to 10

    // (Re)registers the start-recording and start-repeating hotkeys from the
    // settings and sets the Record and Repeat captions, each with its hotkey
    // only when that is registered; a taken combination shows its conflict
    // (and how to choose another).
    void RegisterMainHotkeys();
    // The settings file is new (a first start): before the first grab, the
    // hotkeys the desktop already takes are looked for and free ones offered
    // in their place (OfferFreeHotkeys, frames/recorder/free_hotkeys.h).
    void OfferFreeHotkeysAtFirstGrab() { offerFreeHotkeys_ = true; }
    void UnregisterMainHotkeys();
    // Start-up: from here on RegisterMainHotkeys sets the captions at once
    // and the grabs wait until the window has first been painted, so the X
    // round trips of the grabs are not on the way to the first paint.
    void GrabHotkeysAfterFirstPaint();

    // Asks for a record file to open (parent, title, filter list as
    // QFileDialog takes it, each filter's text followed by its pattern, which
    // the chooser does not show; the folder it starts in: the records
    // folder); empty when the user cancels. The default is the
    // desktop's file chooser; another may be put in its place (an empty
    // function: the default again). Returns the one it replaced.
    using OpenFileChooser = std::function<QString(QWidget* parent, const QString& title,
                                                  const QString& filter, const QString& folder)>;
    static OpenFileChooser SetOpenFileChooser(OpenFileChooser chooser);

    // Set while the options dialog is shown; the start hotkeys are ignored then.
    bool OptionsOpen() const { return optionsOpen_; }

    // Command-line start: an invisible window neither shows on the screen nor
    // in the task bar (it still runs its modal loop), for the rest of its life.
    void SetInvisible(bool invisible);
    bool IsInvisible() const { return invisible_; }

    // The hotkey messages (HotkeyEvent) arrive here.
    bool event(QEvent* e) override;

    // Held by a recording (up to the end of its save dialog) and by a repeat
    // run (up to the end of its countdown), which hide the window. A close
    // request meanwhile (a task bar or pager can send one to the hidden
    // window) stops the run; the window then closes, and the program ends,
    // once the last run is over, instead of leaving a program without a
    // window.
    class RunScope {
      public:
        explicit RunScope(RecorderWindow* window);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

        // The flags whose Stop a close request sets, from now to the end of
        // the scope.
        void Stops(RunFlags* flags);

      private:
        RecorderWindow* window_;
        RunFlags* outer_;
    };
    // A close request came during the run: it is not to bring the window
    // back (nor to start a countdown).
    bool CloseRequested() const { return closeRequested_; }
    // The command line's start of this window.
    CommandLineState& CmdLine() { return cmdLine_; }
    // One repeat run and one recording at a time, and never both.
    RunGuard& RepeatGuard() { return repeatGuard_; }
    RunGuard& RecordingGuard() { return recordingGuard_; }

  public slots:
    // Closing: stops the run under way, unregisters the start hotkeys, closes
    // (during a run: once it is over). Saves nothing.
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    bool hotkeysPending_ = false;    // grabs wait for the first paint
    bool offerFreeHotkeys_ = false;  // a first start: free hotkeys offered at the first grab
    void BuildControls();
    void BuildMenu();
    void FitColumns();

    void SetModeButtons(bool once, bool times, bool forTime);
    void OnHotkey(int id);
    void OnRepeatCommand();
    void OpenRecordFile();
    void EditRecord();
    void DeleteRecord();
    // The event editor on the selected record (frames/recorder/edit_events.cpp).
    void EditEvents();
    // The library's context menu (frames/recorder/edit_events.cpp).
    void SetUpLibraryMenu();
    void ShowLibraryMenu(const QPoint& at);
    void ShowOptions();
    void ShowAbout();
    void ShowUpgrade();
    void StartTool(const QString& name);
    bool CheckLibrarySelection(const QString& noSelectionText);
    int AppendRecordRow(const QString& name, const QString& path);
    void SelectRecordRow(int row);
    void CloseWindow();
    void RestoreOwnModalDialogs();
    bool OwnsWindow(const QWidget* w) const;

    QAbstractButton* recordButton_ = nullptr;
    QAbstractButton* repeatButton_ = nullptr;
    QAbstractButton* modeOnce_ = nullptr;
    QAbstractButton* modeTimes_ = nullptr;
    QAbstractButton* modeForTime_ = nullptr;
    QLineEdit* repeatCount_ = nullptr;
    QLineEdit* duration_ = nullptr;
    QComboBox* durationUnit_ = nullptr;
    QAbstractButton* delayOn_ = nullptr;
    QLineEdit* delayHours_ = nullptr;
    QLineEdit* delayMinutes_ = nullptr;
    QLineEdit* delaySeconds_ = nullptr;
    QAbstractButton* randomDelay_ = nullptr;
    QSlider* speed_ = nullptr;
    QAbstractButton* shutdown_ = nullptr;
    QAbstractButton* noActivate_ = nullptr;  // only with Identity().activateAndOptimizeBoxes
    QAbstractButton* optimize_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QWidget* spins_[5] = {};
    std::unique_ptr<CMenuEx> menu_;

    bool optionsOpen_ = false;
    bool invisible_ = false;
    bool closing_ = false;
    int runs_ = 0;
    bool closeRequested_ = false;
    RunFlags* runFlags_ = nullptr;  // the flags of the run under way
    RunGuard repeatGuard_;
    RunGuard recordingGuard_;
    CommandLineState cmdLine_;
};
