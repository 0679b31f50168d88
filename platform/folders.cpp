#include "platform/folders.h"

#include "platform/file_names.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_read.h"

namespace {

QString Slashed(QString path) {
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString HomeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) return Slashed(DecodeFileName(home));
    return Slashed(QDir::homePath());
}

// An absolute folder from the environment, or empty: relative values are
// ignored, as the base-directory rules of the desktop ask.
QString AbsoluteEnvFolder(const char* name) {
    const QString value = Slashed(DecodeFileName(qgetenv(name)));
    return value.startsWith(QLatin1Char('/')) ? value : QString();
}

QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a shell-quoted string
// that may start with $HOME. Empty when the file or the line is missing or
// the value is not of that form.
QString DocumentsFromUserDirs(const QString& configFolder, const QString& home) {
    QByteArray bytes;
    if (ReadRegularFile(configFolder + QStringLiteral("/user-dirs.dirs"), kSettingsFileLimit,
                        &bytes) != FileRead::Ok)
        return QString();
    QString found;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QLatin1String("XDG_DOCUMENTS_DIR="))) continue;
        QString value = line.mid(int(sizeof("XDG_DOCUMENTS_DIR=") - 1)).trimmed();
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) ||
            !value.endsWith(QLatin1Char('"')))
            continue;
        value = value.mid(1, value.size() - 2);
        // Inside the quotes only \" \\ \$ and \` are escapes.
        QString unescaped;
        for (int i = 0; i < value.size(); ++i) {
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
            unescaped += value[i];
        }
        if (unescaped.startsWith(QLatin1String("$HOME"))) {
            const QString rest = unescaped.mid(5);
            if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/'))) continue;
            unescaped = home + rest;
        } else if (!unescaped.startsWith(QLatin1Char('/'))) {
            continue;
        }
        found = unescaped;  // the last assignment wins, as in a shell
    }
    return WithoutTrailingSlash(found);
}

}  // namespace

QString ProgramFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf) return QString();
    const QString exe = Slashed(DecodeFileName(QByteArray(buf, int(n))));
    const int slash = exe.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    return exe.left(slash);
}

QString ConfigFolder() {
    const QString xdg = AbsoluteEnvFolder("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return WithoutTrailingSlash(xdg);
    return HomeFolder() + QStringLiteral("/.config");
}

QString DocumentsFolder() {
    const QString home = HomeFolder();
    const QString fromFile = DocumentsFromUserDirs(ConfigFolder(), home);
    // A documents folder set to the home folder itself means "none chosen".
    if (!fromFile.isEmpty() && fromFile != WithoutTrailingSlash(home)) return fromFile;
    return home + QStringLiteral("/Documents");
}

bool CreateFolderTree(const QString& path) {
    const QString target = Slashed(path);
    if (target.isEmpty()) return false;
    // Every level before a slash, then the whole path; levels that exist
    // already are expected and skipped.
    for (int p = target.indexOf(QLatin1Char('/'), 1); p > 0;
         p = target.indexOf(QLatin1Char('/'), p + 1)) {
        const QByteArray level = EncodeFileName(target.left(p));
        mkdir(level.constData(), 0777);
    }
    const QByteArray whole = EncodeFileName(target);
    if (mkdir(whole.constData(), 0777) == 0) return true;
    struct stat st {};
    return errno == EEXIST && stat(whole.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
