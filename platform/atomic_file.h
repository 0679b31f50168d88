#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with data so that a crash or a failed write
// leaves either the old file or the new one, never a torn one: the data go
// to a temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over path. An existing file keeps its
// permissions; a symbolic link is written through to its target. False
// (with the old file untouched) when any step fails, with *reason (when
// given) set to the system's words for why ("Permission denied").
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* reason = nullptr);
