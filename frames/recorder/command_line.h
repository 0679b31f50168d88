#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "engine/replay/repeat_settings.h"
#include "frames/recorder/exit_status.h"

class RecorderWindow;

// Orrindel's command line: a record path alone, or "<" options ">" and the
// record path. A scheduler starts unattended repeats this way.
//
// Options (keywords in any letter case; a keyword with a value takes the next
// token): noquit; r N (repeat N times); rtms, rts, rtm, rth N (repeat for N
// ms, seconds, minutes, hours); d H:M:S (delay between repeats); s N (speed).
// Unknown tokens and malformed values are ignored.

// What a command line sets. Each keyword applies in turn, so for every field
// the last keyword that sets it wins; fields left empty keep the main
// window's initial values.
struct ParsedCommandLine {
    bool valid = true;      // false: "<" without a closing ">"
    bool stayOpen = false;  // "noquit" given
    std::optional<RepeatMode> mode;
    std::optional<int> count;     // r
    std::optional<int> duration;  // rtms/rts/rtm/rth
    std::optional<DurationUnit> durationUnit;
    std::optional<std::array<int, 3>> delay;  // d: hours, minutes, seconds
    std::optional<int> speed;                 // s, as given (the slider keeps it in 0..10)
    QString path;  // the record path, blanks and tabs at both ends removed
};

// Reads a command line (the text after the program name). Pure: no window,
// no files.
ParsedCommandLine ParseCommandLine(const QString& text);

// The record path as the program uses it: taken from folder (the current
// folder) when relative, as every program does, and made absolute whether or
// not the file exists, so that the load error names the full path that was
// tried (quotation marks included: they are part of it).
QString LongRecordPath(const QString& path, const QString& folder);

// The program's command line: its arguments after the program name, joined
// by single spaces (a scheduler may pass "<r 3> a.orrk" as one argument or
// as several).
QString CommandLineText(const QStringList& arguments);
QString ProgramCommandLine();
// The program's arguments as the system gave them: a path in them that is
// not UTF-8 is kept byte for byte (Qt's own list loses it). Set by the main
// before anything reads the command line; until then Qt's list is used.
void SetProgramArguments(int argc, char** argv);

// The exit status of a command-line run that the user stopped: -2, which an
// 8-bit Linux exit status holds as 254.
inline constexpr int kUserStoppedExitCode = ExitStatus::UserStopped;

// Processes a non-empty command line during the main window's
// initialisation. Returns whether the initialisation goes on: false after
// "Invalid arguments: %s" (on standard error, its box not waited for), when
// the program ends at once with its status, without showing its window. On
// success the record is selected in the library and the Repeat command is
// posted.
bool ProcessCommandLine(RecorderWindow* dlg, const QString& text);

// The command line of a program without command-line options
// (Identity().commandLineOptions clear): the whole text is the record's path,
// taken from the current folder when relative. The record is selected in the
// library and the Repeat command is posted; the window stays
// visible and the program stays open after the run, which saves the window's
// repeat options as any run does.
void ProcessRecordPathCommandLine(RecorderWindow* dlg, const QString& text);

// The main window's start-up after its construction, before it is run: with
// an empty command line the saved repeat options are loaded; otherwise the
// command line is processed (the program's way). Then, unless the command
// line was malformed, the enabling rules are applied and the start hotkeys
// registered. Returns whether the window is to run (false: the command line
// was malformed and the program ends at once with its status).
bool InitMainWindow(RecorderWindow* dlg, const QString& commandLine);
