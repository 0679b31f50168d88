#include "frames/recorder/record_library.h"

#include "frames/recorder/recorder_identity.h"
#include "platform/file_names.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// "<folder>/<name>", one "/" between them whether or not the folder ends in one.
QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The run of digits, or of other characters, that starts at text[at].
QStringView RunAt(const QString& text, qsizetype at) {
    const bool digits = text[at].isDigit();
    qsizetype end = at;
    while (end < text.size() && text[end].isDigit() == digits) ++end;
    return QStringView(text).mid(at, end - at);
}

}  // namespace

int CompareRecordNames(const QString& a, const QString& b, const QCollator& collator) {
    // Runs of digits compare by their value (the C locale's collation, which
    // tests and many servers run in, has no numeric mode), the rest by the
    // collator; the whole names decide a tie ("a01" and "a1").
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView ra = RunAt(a, i);
        const QStringView rb = RunAt(b, j);
        int c = 0;
        if (ra[0].isDigit() && rb[0].isDigit()) {
            QStringView na = ra, nb = rb;
            while (na.size() > 1 && na[0] == u'0') na = na.mid(1);
            while (nb.size() > 1 && nb[0] == u'0') nb = nb.mid(1);
            c = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            c = collator.compare(ra, rb);
        }
        if (c != 0) return c;
        i += ra.size();
        j += rb.size();
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return collator.compare(a, b);
}

QStringList ListRecordFiles(const QString& folder) {
    QStringList files;
    if (folder.isEmpty()) return files;
    // The names as the system holds them, also those that are not UTF-8.
    for (const QString& name : FolderEntries(folder)) {
        if (!name.endsWith(Identity().recordExtension, Qt::CaseInsensitive)) continue;
        const QString path = JoinPath(folder, name);
        if (!IsFolder(path)) files.append(path);
    }
    // By name as a file manager shows them.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(files.begin(), files.end(), [&collator](const QString& a, const QString& b) {
        return CompareRecordNames(a, b, collator) < 0;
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
    const QString ca = CanonicalPath(a);
    return !ca.isEmpty() && ca == CanonicalPath(b);
}

QString RecordPath(const QString& folder, const QString& name) {
    return JoinPath(folder, name + Identity().recordExtension);
}
