#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Profile (INI) files, read and written key by key with no cache. They read
// what Windows' own profile functions and people editing by hand write:
// UTF-8 or UTF-16LE with BOM, CRLF or LF, blanks around names and values,
// section and key names compared ignoring case, the first of duplicate names
// wins, a value in a pair of matching quotes is read without them, and lines
// starting with ';' are comments.

// Longest value read or written; longer values are cut.
constexpr int kProfileValueMax = 259;

// The value of key in section, or def when the file, section or key is
// missing. At most kProfileValueMax characters. Only a regular file of at
// most kSettingsFileLimit bytes is read (platform/file_read.h); anything
// else reads as a missing file, and is not replaced by the writers.
QString ProfileGetString(const QString& section, const QString& key, const QString& def,
                         const QString& file);

// Writes key = value into section. Only that key's line changes (a new key
// goes at the end of its section, a new section at the end of the file);
// every other byte and the file's encoding stay as they were, and the file is
// replaced atomically, so a crash leaves the old or the new file. Creates the
// file (UTF-8, CRLF) when missing. False when the file cannot be written.
bool ProfileWriteString(const QString& section, const QString& key, const QString& value,
                        const QString& file);

// One key's new value, for ProfileWriteStrings.
struct ProfileChange {
    QString section;
    QString key;
    QString value;
};

// Writes every change, in order, as ProfileWriteString would, but in one
// atomic replacement of the file: a crash leaves all of them written or none.
// False, with the file untouched, when a name cannot be stored or the file
// cannot be written.
bool ProfileWriteStrings(const std::vector<ProfileChange>& changes, const QString& file);

// The same lookup on a profile file's bytes in memory.
QString ProfileGetStringFromBytes(const QByteArray& bytes, const QString& section,
                                  const QString& key, const QString& def);

// The bytes of a profile file after writing key = value into section, or
// nothing when the section or key name cannot be stored (empty, or holding a
// line break; a key holding '=', a section holding ']').
std::optional<QByteArray> ProfileSetStringInBytes(const QByteArray& bytes, const QString& section,
                                                  const QString& key, const QString& value);
