#pragma once

#include <QString>

// The longest file name, in bytes of its encoded form, that the file system
// holding folder takes (the folder's nearest existing level is asked, as the
// folder itself may not exist yet; 255 when the system does not say).
int MaxFileNameBytes(const QString& folder);

// Whether a file of this name (one level, no "/") is short enough to be
// created in folder.
bool FileNameFits(const QString& folder, const QString& name);
