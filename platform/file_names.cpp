#include "platform/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <climits>

int MaxFileNameBytes(const QString& folder) {
    QString level = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(level).isDir() && level != QStringLiteral("/"))
        level = QFileInfo(level).path();
    const long max = ::pathconf(QFile::encodeName(level).constData(), _PC_NAME_MAX);
    return max > 0 && max < INT_MAX ? int(max) : NAME_MAX;
}

bool FileNameFits(const QString& folder, const QString& name) {
    return QFile::encodeName(name).size() <= MaxFileNameBytes(folder);
}
