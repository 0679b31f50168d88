#pragma once

#include <QByteArray>
#include <QString>

// Reading a whole small file that a person or another program may have put
// anything in place of: a named pipe or a device is never opened for good
// (the open does not wait and only regular files are read), and no more
// than a limit is read, so /dev/zero or a huge file cannot exhaust memory.
enum class FileRead {
    Ok,
    Missing,  // no such file (a dangling link too)
    Refused,  // not a regular file, unreadable, or larger than the limit
};
FileRead ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes);

// Settings files are small; one of more than this is damage.
constexpr qint64 kSettingsFileLimit = 1 << 20;
