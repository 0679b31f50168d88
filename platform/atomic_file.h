#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with data so that a crash or a failed write
// leaves either the old file or the new one, never a torn one: the data go
// to a file in the same folder that has no name while it is written
// (O_TMPFILE; where the file system has none, a hidden temporary
// ".<name>.velquin-<random>.tmp"), are flushed to disk, and the file takes
// the name of the file in one rename. A write killed on the way leaves no
// file of the data's size behind (a named temporary at most, which the next
// start removes). An existing file keeps its permissions and its owner: a
// write that cannot keep the owner (another user's file reached through a
// link) is refused with "Operation not permitted". A symbolic link is
// written through to its target only when it can be trusted (see
// AtomicWriteTarget); otherwise the link itself is replaced. False (with
// the old file untouched and no temporary left) when any step fails, a
// write beyond the file-size limit or a full disk too. On failure *reason
// (when given) is set to the system's words for why ("Permission denied").
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* reason = nullptr);

// The file a write to path replaces. A symbolic link is followed, as the
// kernel's protection of links in shared folders would allow, only when the
// link belongs to the user or the folder holding it belongs to the user and
// nobody else may write into it; a chain of links is followed link by link
// under the same rule. A link not followed is what gets replaced. A dangling
// link that is followed gives the path its target would be created at.
QString AtomicWriteTarget(const QString& path);

// True when anything has the name path, a dangling link too.
bool FileOrLinkExists(const QString& path);

// Removes the temporaries ".<name>.velquin-<random>.tmp" (7 base-36 digits)
// that WriteFileAtomically leaves in folder when its process is killed at
// the wrong moment: regular files of the user's of exactly that form that no
// live writer holds locked. Nothing else is touched, and only the folders
// the program keeps its own files in are swept (never a folder a link led
// a save to). Returns how many were removed.
int RemoveStaleTemporaries(const QString& folder);
