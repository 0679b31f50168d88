#pragma once

#include <QString>

// A backslash in a path these functions take or give is taken as "/".

// The folder of the running executable (from /proc/self/exe), without a
// trailing slash; empty when it cannot be read.
QString ProgramFolder();

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
QString ConfigFolder();

// The user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs), else ~/Documents.
QString DocumentsFolder();

// Creates a folder with every missing parent. True when it exists afterwards.
bool CreateFolderTree(const QString& path);
