#pragma once

#include <QString>

// A record's description keeps its line breaks as CR LF pairs, as the
// Windows programs' multi-line edit box writes them, so a copy read there
// shows the same lines. The edit field works with LF: these convert on the
// way in and out. Files already stored with LF alone still show their lines.

// The stored text as the edit field takes it: each CR LF becomes LF.
QString DescriptionForEditing(const QString& stored);

// The edited text as it is stored: every line break (LF, CR LF or a CR
// alone) becomes CR LF.
QString DescriptionForStoring(const QString& edited);
