#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The longest file name, in bytes of its encoded form, that the file system
// holding folder takes (the folder's nearest existing level is asked, as the
// folder itself may not exist yet; 255 when the system does not say).
int MaxFileNameBytes(const QString& folder);

// Whether a file of this name (one level, no "/") is short enough to be
// created in folder.
bool FileNameFits(const QString& folder, const QString& name);

// File names are bytes to the system, not always UTF-8 (a name made on a
// Latin-1 system: "caf\xe9.orrk"), and Qt's own conversion turns what is not
// UTF-8 into U+FFFD, so such a file could not be found again. Here each
// byte of a sequence that is not UTF-8 becomes the lone surrogate
// U+DC00 + byte, and back: a name decoded and encoded again is the same
// bytes, whatever they were. Every path handed to the system goes through
// EncodeFileName, every name read from it through DecodeFileName.
QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);

// The names in folder ("." and ".." left out), decoded as above; empty when
// the folder cannot be read.
QStringList FolderEntries(const QString& folder);

// Whether path names a regular file, or a folder (links followed).
bool IsRegularFile(const QString& path);
bool IsFolder(const QString& path);

// Removes the file at path (a link itself, not its target).
bool RemoveFile(const QString& path);

// The path with every link resolved, or empty when it does not exist.
QString CanonicalPath(const QString& path);
