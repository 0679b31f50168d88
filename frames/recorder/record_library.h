#pragma once

#include <QString>
#include <QStringList>

class QCollator;

// File-level rules of the record library.

// The record files of a folder, sorted by name as a file manager sorts them
// (the locale's order, any letter case, numbers by value): plain files whose
// name ends in the program's record extension (".orrk", ".corv") in any
// letter case. A missing folder lists nothing.
QStringList ListRecordFiles(const QString& folder);

// The order of that list: below 0 when a comes first. Runs of digits compare
// by their value ("take 2" before "take 10"), the rest by collator.
int CompareRecordNames(const QString& a, const QString& b, const QCollator& collator);

// A record's name: the file name after the last "/" of the path, cut before
// its last "." when it has one ("a.b.orrk" is "a.b").
QString RecordNameFromPath(const QString& path);

// Whether two library locations are the same entry. Compared exactly, as
// the file system compares names.
bool SameLocation(const QString& a, const QString& b);

// Whether two paths name the same existing file (also through links).
bool SameFile(const QString& a, const QString& b);

// "<folder>/<name><extension>", the form ListRecordFiles gives its paths in.
QString RecordPath(const QString& folder, const QString& name);
