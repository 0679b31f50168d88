#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with data so that a crash or a failed write
// leaves either the old file or the new one, never a torn one: the data go
// to a temporary file ".<name>.<random>.tmp" in the same folder, are flushed
// to disk, and the temporary file is renamed over the file. An existing file
// keeps its permissions. A symbolic link is written through to its target
// only when it can be trusted (see AtomicWriteTarget); otherwise the link
// itself is replaced. False (with the old file untouched and no temporary
// left) when any step fails, a write beyond the file-size limit or a full
// disk too. Before writing, stale temporaries of earlier killed writes are
// removed from the folder (RemoveStaleTemporaries). On failure *reason (when
// given) is set to the system's words for why ("Permission denied").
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

// Removes the temporaries ".<name>.<random>.tmp" that WriteFileAtomically
// leaves in folder when its process is killed while writing: regular files
// of the user's, of exactly that name pattern (a random part of 5 to 7
// base-36 digits), not changed for ten minutes.
// Nothing else is touched. Returns how many were removed.
int RemoveStaleTemporaries(const QString& folder);
