#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a program of the suite tells about itself on the command line, and the
// names the desktop knows it by.
struct ProgramInfo {
    const char* name;        // "Orrindel": the version line
    const char* executable;  // "orrindel": the command, window class, desktop entry and icon
    const char* help;        // the --help text
};

extern const ProgramInfo kOrrindelInfo;
extern const ProgramInfo kCorvaneInfo;
extern const ProgramInfo kFennickInfo;
extern const ProgramInfo kSapphelInfo;

// The first thing each main() does:
//   if (HandleInfoArguments(argc, argv, kOrrindelInfo)) return 0;
// A sole argument "--help" (or "-h") or "--version" prints the help text or
// "<Name> <version>" to standard output and returns true: the program exits
// before it opens the display or touches its settings. Every other command
// line is left as it is and returns false, after naming the process for the
// desktop: Qt's application name (the class in each window's WM_CLASS, which
// the desktop entry's StartupWMClass names) and desktop file name are the
// executable's name, whatever name the program was started by.
bool HandleInfoArguments(int argc, char** argv, const ProgramInfo& info);

// The text those arguments print (arguments after the program's name); none
// for any other command line.
std::optional<QString> InfoArgumentsText(const QStringList& arguments, const ProgramInfo& info);
