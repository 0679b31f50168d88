#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// The argument a recorder starts a copy of itself with to show a start
// failure's box while the failed start has already ended with its status.
inline constexpr char kNoticeArgument[] = "--velquin-notice";

// The status of a command line the program cannot read (an unknown option),
// the same as the recorders' "invalid arguments".
inline constexpr int kUsageExitStatus = 3;

// What a program of the suite tells about itself on the command line, and the
// names the desktop knows it by.
struct ProgramInfo {
    const char* name;        // "Orrindel": the version line
    const char* executable;  // "orrindel": the command, window class, desktop entry and icon
    const char* help;        // the --help text
    // The options the program reads itself besides --help, -h and --version
    // (program_info.cpp holds the lists); any other argument beginning with
    // "-" is a usage error.
    std::span<const char* const> options;
};

extern const ProgramInfo kOrrindelInfo;
extern const ProgramInfo kCorvaneInfo;
extern const ProgramInfo kFennickInfo;
extern const ProgramInfo kSapphelInfo;

// The first thing each main() does:
//   if (const std::optional<int> status = HandleInfoArguments(argc, argv, kOrrindelInfo))
//       return *status;
// A sole argument "--help" (or "-h") or "--version" prints the help text or
// "<Name> <version>" to standard output and gives 0; an argument beginning
// with "-" that the program does not know (or --help beside others) prints
// the usage error to standard error and gives kUsageExitStatus: either way
// the program exits before it opens the display or touches its settings.
// Every other command line is left as it is and gives nothing, after naming
// the process for the desktop: Qt's application name (the class in each
// window's WM_CLASS, which the desktop entry's StartupWMClass names) and
// desktop file name are the executable's name, whatever name the program was
// started by.
std::optional<int> HandleInfoArguments(int argc, char** argv, const ProgramInfo& info);

// The text those arguments print (arguments after the program's name); none
// for any other command line.
std::optional<QString> InfoArgumentsText(const QStringList& arguments, const ProgramInfo& info);

// The usage error of a command line the program cannot read: the option it
// does not know, the usage lines of the help and where to read more; none
// when the command line is the program's own (or --help, -h, --version).
std::optional<QString> UsageErrorText(const QStringList& arguments, const ProgramInfo& info);
