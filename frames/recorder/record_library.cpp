#include "frames/recorder/record_library.h"

#include "engine/record/recorder_identity.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// "<folder>/<name>", one "/" between them whether or not the folder ends in one.
QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

QStringList ListRecordFiles(const QString& folder) {
    QStringList files;
    if (folder.isEmpty()) return files;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) continue;
        if (!fi.fileName().endsWith(Identity().recordExtension, Qt::CaseInsensitive)) continue;
        files.append(JoinPath(folder, fi.fileName()));
    }
    // By name as a file manager shows them: letters before case, numbers by
    // their value ("take 2" before "take 10").
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(files.begin(), files.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return files;
}

QString RecordNameFromPath(const QString& path) {
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return name;
}

bool SameLocation(const QString& a, const QString& b) {
    return a == b;
}

bool SameFile(const QString& a, const QString& b) {
    if (a == b) return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString RecordPath(const QString& folder, const QString& name) {
    return JoinPath(folder, name + Identity().recordExtension);
}
