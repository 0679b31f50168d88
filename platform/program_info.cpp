#include "platform/program_info.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/version_info.h"

namespace {

// The options each program reads itself besides --help, -h and --version.
// The recorders also take the argument of their start-failure notice and
// the commands on a record's text form (frames/recorder/record_text_command.h).
constexpr const char* kRecorderOptions[] = {kNoticeArgument, "--export", "--import", "--force"};
constexpr std::span<const char* const> kNoOptions;

// One table for the four programs: a scheduler reads the same status the
// same way whichever it started. Kept in step with frames/recorder/exit_status.h
// (a test holds the recorders' help to it), the README and the man pages.

// Text pieces joined at compile time into one NUL-terminated text.
template <std::size_t... N>
constexpr auto Join(const char (&... parts)[N]) {
    std::array<char, (N + ...) - sizeof...(N) + 1> out{};
    std::size_t at = 0;
    ((std::copy_n(parts, N - 1, out.begin() + std::ptrdiff_t(at)), at += N - 1), ...);
    return out;
}

constexpr char kExitStatusTable[] =
    R"(--check tells what each input backend (X11, Wayland, the kernel's input
devices) can do on this desktop, what is missing and the one command that
mends it, without opening a window.

Exit status (the same for the four programs of the suite):
  0    ended normally, also after a repeat from the command line
  1    no display could be opened (the X server, or the Wayland compositor)
  2    the desktop lacks what the program needs: the X server an extension
       (XTEST; the recorders also RECORD), the Wayland compositor a way to
       inject input; --check: the program cannot work here
  3    invalid arguments: an unknown option, or (Orrindel) "<" without ">"
  4    (Orrindel; both recorders' --export) the record file could not be
       loaded (missing, unreadable, not a record or damaged)
  5    (Orrindel) the record file holds no events
  6    (Orrindel, Corvane) another copy is running: nothing was repeated
  7    the folder of the single-instance lock is not private to the user:
       nothing was run
  8    (Orrindel, Corvane) --import or --export failed (a wrong line, an
       existing RECORD without --force, a failed write): nothing was written
  9    (Orrindel, on GNOME or KDE Plasma under Wayland) a repeat from the
       command line had no permission of the desktop to control the keyboard
       and mouse (never given, or withdrawn): nothing was repeated
  129  SIGHUP ended a command-line run (its terminal closed)
  130  SIGINT ended a command-line run (Ctrl + C)
  143  SIGTERM ended a command-line run (a logout, kill)
  253  (Orrindel) a fault ended a repeat run; the error report was shown
       (and written to standard error)
  254  (Orrindel) the user stopped a repeat started from the command line
       (the stop hotkey, the progress window's Stop, or a hand move)
)";

constexpr auto kOrrindelHelp = Join(R"(Usage: orrindel
       orrindel RECORD
       orrindel "<OPTIONS> RECORD"
       orrindel --export RECORD
       orrindel --import TEXT RECORD [--force]
       orrindel --help | --version | --check

Records mouse and keyboard input on the desktop and repeats it.

Without arguments Orrindel opens its window. Given a record file (*.orrk),
it selects the record in its library, repeats it without showing its window
and ends when the repeat is over. Options between "<" and ">" before the
record set the repeat; keywords are read in any letter case and any order,
and the last one that sets a value wins:

  noquit      show the window and stay open after the repeat
  r N         repeat N times
  rtms N      repeat for N milliseconds
  rts N       repeat for N seconds
  rtm N       repeat for N minutes
  rth N       repeat for N hours
  d H:M:S     wait H hours, M minutes and S seconds between two repeats
  s N         speed from 0 (slowest) to 10 (fastest); 5 plays as recorded

What the options do not set is taken as the window starts: repeat once,
no delay, speed 5, optimised replay. The repeat options saved in the window
are neither used nor changed. Unknown words and malformed values are
ignored. A relative RECORD is taken from the current folder. The command
line may come as one argument or as several, for example:

  orrindel "<r 3 s 8> $HOME/Documents/Velquin/Records/report.orrk"
  orrindel "<noquit rth 2 d 0:5:0>" report.orrk

A repeat stops with the stop hotkey (Alt + F2 unless Options names
another) or the progress window's Stop button. A hand move on the mouse
stops it only when "Optimize repeating speed" is off and Options' "Do not
stop repeating if user move mouse by hand" is off, from 300 ms after the
run starts; a command-line repeat plays optimised, so a hand move never
stops it.

--export writes the record as text to standard output, one event a line
(the delay in ms after it, the kind, the position or the key); --import
writes the record a text stands for, atomically, and replaces an existing
RECORD only with --force. A wrong line is named as TEXT:LINE; nothing is
written then. Export and import give back the record byte for byte. The
help page (Help > Help) and the man page describe the text.

)",
                                    kExitStatusTable, R"(
A failure of a command-line start is written to standard error and the
program ends at once with its status; its box closes by itself after 10 s.

Settings: $XDG_CONFIG_HOME/Velquin/Orrindel/conf.ini (usually ~/.config).
Records: Velquin/Records in the documents folder, unless Options names
another folder.
)");

}  // namespace

const ProgramInfo kOrrindelInfo{"Orrindel", "orrindel", kOrrindelHelp.data(), kRecorderOptions};

namespace {

constexpr auto kCorvaneHelp = Join(R"(Usage: corvane
       corvane RECORD
       corvane --export RECORD
       corvane --import TEXT RECORD [--force]
       corvane --help | --version | --check

Records mouse input on the desktop and repeats it.

Without arguments Corvane opens its window. Given a record file (*.corv, or
an Orrindel record), it selects the record in its library and repeats it
once with the window's initial settings; the window stays open afterwards.
The whole command line is the record's path, taken from the current folder
when it is relative.

A repeat stops with Shift + F2 or the progress window's Stop button. A hand
move on the mouse stops it only when Options' "Do not stop repeating if user
move mouse by hand" is unticked (it is ticked at first): then a move while
the repeat waits between its events, from 300 ms after the run starts.

--export writes the record as text to standard output, one event a line;
--import writes the record a text stands for, atomically, and replaces an
existing RECORD only with --force. A wrong line is named as TEXT:LINE;
nothing is written then. The help page and the man page describe the text.

)",
                                   kExitStatusTable, R"(
Settings: $XDG_CONFIG_HOME/Velquin/Corvane/conf.ini (usually ~/.config).
Records: Velquin/Records in the documents folder, unless Options names
another folder.
)");

}  // namespace

const ProgramInfo kCorvaneInfo{"Corvane", "corvane", kCorvaneHelp.data(), kRecorderOptions};

namespace {

constexpr auto kFennickHelp = Join(R"(Usage: fennick
       fennick --help | --version | --check

Clicks a mouse button automatically at a fixed interval, where the pointer
is or at a fixed point: a number of times or for a time, unless stopped
sooner. Ctrl + F1 starts the clicks; Ctrl + F2, the Stop button or closing
the window stops them. A hand move does not stop them. Fennick opens its
window; it takes no other arguments.

)",
                                   kExitStatusTable, R"(
Settings: $XDG_CONFIG_HOME/Velquin/Fennick/conf.ini (usually ~/.config).
)");

}  // namespace

const ProgramInfo kFennickInfo{"Fennick", "fennick", kFennickHelp.data(), kNoOptions};

namespace {

constexpr auto kSapphelHelp = Join(R"(Usage: sapphel
       sapphel --help | --version | --check

Presses a key automatically, with Alt, Ctrl and Shift as chosen: once per
fixed delay, or held down, until stopped. Ctrl + F1 starts the key presses;
Ctrl + F2, the Stop button or closing the window stops them. A hand move
does not stop them. Sapphel opens its window; it takes no other arguments.

)",
                                   kExitStatusTable, R"(
Settings: $XDG_CONFIG_HOME/Velquin/Sapphel/conf.ini (usually ~/.config).
)");

}  // namespace

const ProgramInfo kSapphelInfo{"Sapphel", "sapphel", kSapphelHelp.data(), kNoOptions};

std::optional<QString> InfoArgumentsText(const QStringList& arguments, const ProgramInfo& info) {
    // Only a sole argument: anything more is a command line of the program's
    // own (Orrindel's record path may be written as several words).
    if (arguments.size() != 1) return std::nullopt;
    const QString& argument = arguments.front();
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
        return QString::fromUtf8(info.help);
    if (argument == QLatin1String("--version")) {
        const QString version = ProductVersion().Dotted();
        return QStringLiteral("%1 %2\n").arg(
            QString::fromUtf8(info.name),
            version.isEmpty() ? QStringLiteral("(version unknown)") : version);
    }
    return std::nullopt;
}

namespace {

bool IsInfoArgument(const QString& a) {
    return a == QLatin1String("--help") || a == QLatin1String("-h") ||
           a == QLatin1String("--version");
}

bool IsKnownOption(const QString& a, const ProgramInfo& info) {
    for (const char* option : info.options)
        if (a == QLatin1String(option)) return true;
    return false;
}

// The help's first paragraph: its usage lines.
QString UsageLines(const ProgramInfo& info) {
    const QString help = QString::fromUtf8(info.help);
    const qsizetype end = help.indexOf(QLatin1String("\n\n"));
    return end < 0 ? help : help.left(end + 1);
}

}  // namespace

std::optional<QString> UsageErrorText(const QStringList& arguments, const ProgramInfo& info) {
    const QString program = QString::fromUtf8(info.executable);
    for (const QString& a : arguments) {
        // A lone "-" is no option; a record path may begin with anything
        // else only when written with its folder ("./-a.orrk").
        if (a.size() < 2 || !a.startsWith(u'-')) continue;
        QString what;
        if (IsInfoArgument(a)) {
            if (arguments.size() == 1) return std::nullopt;
            what = QStringLiteral("%1: '%2' takes no other arguments\n").arg(program, a);
        } else if (!IsKnownOption(a, info)) {
            what = QStringLiteral("%1: unknown option '%2'\n").arg(program, a);
        } else {
            continue;
        }
        return what + UsageLines(info) +
               QStringLiteral("Try '%1 --help' for more information.\n").arg(program);
    }
    return std::nullopt;
}

std::optional<int> HandleInfoArguments(int argc, char** argv, const ProgramInfo& info) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QString> text = InfoArgumentsText(arguments, info)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (const std::optional<QString> text = UsageErrorText(arguments, info)) {
        std::fputs(text->toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return kUsageExitStatus;
    }
    // Both are read when the first window is created, so they are set before
    // the application object exists. Without them the class would follow the
    // name the program was started by (a renamed link, a symlink elsewhere).
    QCoreApplication::setApplicationName(QString::fromUtf8(info.executable));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(info.executable));
    return std::nullopt;
}
