#include "frames/recorder/record_library.h"

#include "engine/record/recorder_identity.h"
#include "platform/file_names.h"

namespace {

// "<folder>/<name>", one "/" between them whether or not the folder ends in one.
QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

QStringList ListRecordFiles(const QString& folder) {
    QStringList files;
    if (folder.isEmpty()) return files;
    // The names as the system holds them, also those that are not UTF-8.
    for (const QString& name : FolderEntries(folder)) {
        if (!name.endsWith(Identity().recordExtension, Qt::CaseInsensitive)) continue;
        const QString path = JoinPath(folder, name);
        if (!IsFolder(path)) files.append(path);
    }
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
    const QString ca = CanonicalPath(a);
    return !ca.isEmpty() && ca == CanonicalPath(b);
}

QString RecordPath(const QString& folder, const QString& name) {
    return JoinPath(folder, name + Identity().recordExtension);
}
