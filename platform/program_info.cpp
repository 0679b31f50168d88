#include "platform/program_info.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

#include "platform/version_info.h"

const ProgramInfo kOrrindelInfo{"Orrindel", "orrindel", R"(Usage: orrindel
       orrindel RECORD
       orrindel "<OPTIONS> RECORD"
       orrindel --export RECORD
       orrindel --import TEXT RECORD [--force]
       orrindel --help | --version

Records mouse and keyboard input on the X display and repeats it.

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
no delay, speed 5. The repeat options saved in the window are neither used
nor changed. Unknown words and malformed values are ignored. A relative
RECORD is taken from the program folder. The command line may come as one
argument or as several, for example:

  orrindel "<r 3 s 8> $HOME/Documents/Velquin/Records/report.orrk"
  orrindel "<noquit rth 2 d 0:5:0>" report.orrk

--export writes the record as text to standard output, one event a line
(the delay in ms after it, the kind, the position or the key); --import
writes the record a text stands for, atomically, and replaces an existing
RECORD only with --force. A wrong line is named as TEXT:LINE; nothing is
written then. Export and import give back the record byte for byte. The
help page (Help > Help) and the man page describe the text.

Exit status:
  0    Orrindel ended normally, also after a repeat from the command line
  1    no X display could be opened
  2    the X server lacks the XTEST or RECORD extension
  3    invalid arguments: "<" without ">"
  4    the record file could not be loaded (missing, unreadable or damaged)
  5    the record file holds no events
  6    another copy of Orrindel is running: nothing was repeated
  7    the folder of the single-instance lock is not private to the user:
       nothing was run
  8    --import or --export failed (a wrong line, an existing RECORD
       without --force, a failed write): nothing was written
  129  SIGHUP ended a command-line run (its terminal closed)
  130  SIGINT ended a command-line run (Ctrl+C)
  143  SIGTERM ended a command-line run (a logout, kill)
  253  a fault ended a repeat run; the error report was shown (and written
       to standard error)
  254  the user stopped a repeat started from the command line (the stop
       hotkey, or the mouse moved by hand)
A failure of a command-line start is shown in a box and written to
standard error.

Settings: $XDG_CONFIG_HOME/Velquin/Orrindel/conf.ini (usually ~/.config).
Records: Velquin/Records in the documents folder, unless Options names
another folder.
)"};

const ProgramInfo kCorvaneInfo{"Corvane", "corvane", R"(Usage: corvane
       corvane RECORD
       corvane --export RECORD
       corvane --import TEXT RECORD [--force]
       corvane --help | --version

Records mouse input on the X display and repeats it.

Without arguments Corvane opens its window. Given a record file (*.corv, or
an Orrindel record), it selects the record in its library and repeats it
once with the window's initial settings; the window stays open afterwards.
The whole command line is the record's path, taken from the program folder
when it is relative.

--export writes the record as text to standard output, one event a line;
--import writes the record a text stands for, atomically, and replaces an
existing RECORD only with --force. A wrong line is named as TEXT:LINE;
nothing is written then. The help page describes the text.

Exit status:
  0    Corvane ended normally
  1    no X display could be opened
  2    the X server lacks the XTEST or RECORD extension
  3    --export or --import without the files they need
  4    --export: the record file could not be loaded
  6    another copy of Corvane is running: the record given was not repeated
  7    the folder of the single-instance lock is not private to the user:
       nothing was run
  8    --import or --export failed: nothing was written
  129  SIGHUP ended a command-line run (its terminal closed)
  130  SIGINT ended a command-line run (Ctrl+C)
  143  SIGTERM ended a command-line run (a logout, kill)

Settings: $XDG_CONFIG_HOME/Velquin/Corvane/conf.ini (usually ~/.config).
Records: Velquin/Records in the documents folder, unless Options names
another folder.
)"};

const ProgramInfo kFennickInfo{"Fennick", "fennick", R"(Usage: fennick
       fennick --help | --version

Clicks a mouse button automatically at a fixed interval, where the pointer
is or at a fixed point: a number of times or for a time, unless stopped
sooner. Ctrl+F1 starts the clicks, Ctrl+F2 stops them. Any other argument
is ignored: Fennick opens its window.

Exit status:
  0    Fennick ended normally
  1    no X display, or the X server lacks the XTEST extension
  7    the folder of the single-instance lock is not private to the user

Settings: $XDG_CONFIG_HOME/Velquin/Fennick/conf.ini (usually ~/.config).
)"};

const ProgramInfo kSapphelInfo{"Sapphel", "sapphel", R"(Usage: sapphel
       sapphel --help | --version

Presses a key automatically, with Alt, Ctrl and Shift as chosen: once per
fixed delay, or held down, until stopped. Ctrl+F1 starts the key presses,
Ctrl+F2 stops them. Any other argument is ignored: Sapphel opens its
window.

Exit status:
  0    Sapphel ended normally
  1    no X display, or the X server lacks the XTEST extension
  7    the folder of the single-instance lock is not private to the user

Settings: $XDG_CONFIG_HOME/Velquin/Sapphel/conf.ini (usually ~/.config).
)"};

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

bool HandleInfoArguments(int argc, char** argv, const ProgramInfo& info) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QString> text = InfoArgumentsText(arguments, info)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return true;
    }
    // Both are read when the first window is created, so they are set before
    // the application object exists. Without them the class would follow the
    // name the program was started by (a renamed link, a symlink elsewhere).
    QCoreApplication::setApplicationName(QString::fromUtf8(info.executable));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(info.executable));
    return false;
}
