#pragma once

#include <QString>

#include <functional>

// Opens an address (a web page, or anything the desktop has a handler for)
// with the desktop's handler. False when no handler took it.
bool OpenUrl(const QString& url);

// Starts an executable file on its own, without arguments, not waiting for
// it. False when the file is missing, not executable, or cannot be started.
bool StartProgram(const QString& path);

// Put other actions in place of the real ones (an empty function: the real
// ones again); each returns the one it replaced.
using UrlOpener = std::function<bool(const QString& url)>;
using ProgramStarter = std::function<bool(const QString& path)>;
UrlOpener SetUrlOpener(UrlOpener opener);
ProgramStarter SetProgramStarter(ProgramStarter starter);
