#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// How long a temporary of ours stays untouched before it counts as left by
// a killed write: far longer than any save takes.
constexpr int64_t kStaleSeconds = 10 * 60;

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// A link may be followed when it is the user's, or its folder is the
// user's and closed to everyone else's writes (nobody else can have put it
// there).
bool TrustedLink(const struct stat& link, const QString& folder) {
    if (link.st_uid == geteuid()) return true;
    struct stat dir {};
    if (::stat(Encoded(folder).constData(), &dir) != 0) return false;
    return dir.st_uid == geteuid() && (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// ".<name>.<random>.tmp" with a random part of 5 to 7 base-36 digits, as
// WriteFileAtomically names its temporaries (7 digits; earlier versions
// wrote the number unpadded, almost always 5 digits or more). Shorter parts
// are left alone, so ".notes.txt.tmp" is never taken for one of ours.
bool IsTemporaryName(const char* name) {
    const size_t n = std::strlen(name);
    if (n < 8 || name[0] != '.' || std::strcmp(name + n - 4, ".tmp") != 0) return false;
    size_t dot = n - 4;
    size_t digits = 0;
    while (dot > 1 && name[dot - 1] != '.') {
        const char c = name[dot - 1];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
        --dot;
        ++digits;
    }
    // dot - 1 is the dot before the random part; a name must come before it.
    return digits >= 5 && digits <= 7 && dot >= 3 && name[dot - 1] == '.';
}

// The temporary's name: hidden, random, and never longer than a file name
// may be, so a name that fits as the file also fits as its temporary.
QByteArray TempName(const QByteArray& folder, const QByteArray& base) {
    const QByteArray random =
        QByteArray::number(QRandomGenerator::global()->generate(), 36).rightJustified(7, '0');
    const qsizetype room = NAME_MAX - 2 - random.size() - 4;
    return folder + "/." + base.left(room) + "." + random + ".tmp";
}

bool Fail(QString* reason, int error) {
    if (reason) *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

void SyncFolder(const QByteArray& folder) {
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString AtomicWriteTarget(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(Encoded(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        const QString folder = FolderOf(current);
        if (!TrustedLink(st, folder)) return current;
        char buf[4096];
        const ssize_t n = ::readlink(Encoded(current).constData(), buf, sizeof buf);
        if (n <= 0 || size_t(n) >= sizeof buf) return current;
        const QString target = QFile::decodeName(QByteArray(buf, qsizetype(n)));
        current = target.startsWith(QLatin1Char('/')) ? target : folder + QLatin1Char('/') + target;
    }
    return current;
}

bool FileOrLinkExists(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(Encoded(path).constData(), &st) == 0;
}

int RemoveStaleTemporaries(const QString& folder) {
    DIR* dir = ::opendir(Encoded(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir) return 0;
    const int fd = ::dirfd(dir);
    const int64_t now = int64_t(::time(nullptr));
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (now - int64_t(st.st_mtime) < kStaleSeconds) continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* reason) {
    if (path.isEmpty()) return Fail(reason, ENOENT);
    const QString target = AtomicWriteTarget(path);
    const QString folderPath = FolderOf(target);
    const QByteArray finalName = Encoded(target);
    const QByteArray folder = Encoded(folderPath);
    const QByteArray base = Encoded(target.mid(target.lastIndexOf(QLatin1Char('/')) + 1));
    RemoveStaleTemporaries(folderPath);

    struct stat old {};
    const bool exists = ::lstat(finalName.constData(), &old) == 0;
    // A link that is not followed is replaced as it stands; anything else
    // but a regular file (a folder, a pipe, a device) is left alone.
    const bool keepMode = exists && S_ISREG(old.st_mode);
    if (exists && !keepMode && !S_ISLNK(old.st_mode))
        return Fail(reason, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // A file the user made read-only stays as it is, as it would when
    // written in place (the mode is checked too: root may write anything).
    if (keepMode && (::access(finalName.constData(), W_OK) != 0 || (old.st_mode & 0222) == 0)) {
        return Fail(reason, EACCES);
    }

    // A hidden temporary next to the file, so the rename stays on one file
    // system. Created with 0666 so the umask applies as for a new file.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempName(folder, base);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Fail(reason, errno);
    }
    if (fd < 0) return Fail(reason, EEXIST);

    // The first failing step's errno is the reason.
    int error = 0;
    auto step = [&error](bool done) {
        if (!done && error == 0) error = errno;
        return done && error == 0;
    };
    if (keepMode) step(::fchmod(fd, old.st_mode & 07777) == 0);
    if (error == 0) step(WriteAll(fd, data.constData(), data.size()));
    if (error == 0) step(::fsync(fd) == 0);
    step(::close(fd) == 0);
    if (error == 0) step(::rename(temp.constData(), finalName.constData()) == 0);
    if (error != 0) {
        ::unlink(temp.constData());
        return Fail(reason, error);
    }
    SyncFolder(folder);
    return true;
}
