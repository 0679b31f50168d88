#pragma once

#include <QString>

#include <functional>

// The name proposed for a new recording: "NewRecord<N>" with N one more than
// the library's row count, raised while taken(name) says a record of that
// name exists already.
QString ProposeRecordName(int rowCount, const std::function<bool(const QString&)>& taken);

// What a recording says when it ends by itself because nothing was captured
// in its first 5 seconds.
extern const char kIdleCancelText[];
