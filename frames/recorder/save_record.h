#pragma once

#include <QString>

#include "engine/record/record_file.h"

class QWidget;

// Writes the record (SaveRecordFile); a failure is told in a warning box with
// an OK button over parent, and false returned. A magic of nullptr is the
// program's own.
bool SaveRecordOrTell(QWidget* parent, const QString& path, const QString& description,
                      const EventList& events, const char* magic = nullptr);
