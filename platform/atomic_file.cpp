#include "platform/atomic_file.h"

#include "platform/file_names.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

QByteArray Encoded(const QString& path) {
    return EncodeFileName(path);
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

// ".<name>.velquin-<random>.tmp", the random part 7 base-36 digits: the
// form only this writer gives its temporaries, so a file of the user's own
// that merely looks temporary (".report.abc12.tmp") is never taken for one.
constexpr char kTempMark[] = ".velquin-";
constexpr size_t kTempMarkSize = sizeof kTempMark - 1;
constexpr size_t kRandomDigits = 7;

bool IsTemporaryName(const char* name) {
    const size_t n = std::strlen(name);
    constexpr size_t tail = kTempMarkSize + kRandomDigits + 4;
    if (n < 2 + tail || name[0] != '.' || std::strcmp(name + n - 4, ".tmp") != 0) return false;
    const char* random = name + n - 4 - kRandomDigits;
    for (size_t i = 0; i < kRandomDigits; ++i) {
        const char c = random[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return std::strncmp(random - kTempMarkSize, kTempMark, kTempMarkSize) == 0;
}

// The temporary's name: hidden, random, and never longer than a file name
// may be, so a name that fits as the file also fits as its temporary.
QByteArray TempName(const QByteArray& folder, const QByteArray& base) {
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate(), 36)
                                  .rightJustified(qsizetype(kRandomDigits), '0')
                                  .right(qsizetype(kRandomDigits));
    const qsizetype room = NAME_MAX - 1 - qsizetype(kTempMarkSize) - random.size() - 4;
    return folder + "/." + base.left(room) + kTempMark + random + ".tmp";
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
        const QString target = DecodeFileName(QByteArray(buf, qsizetype(n)));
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
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const int fd =
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct stat now {};
        // A writer holds its temporary locked for as long as it lives: one
        // that is free was left by a write that was killed.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_ino == st.st_ino && now.st_dev == st.st_dev &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

namespace {

// A file of the size of the data exists under a name only for the moment
// between its link and the rename where the system allows: it is written
// unnamed (O_TMPFILE), so a write killed before that leaves nothing. The
// name it then takes is locked as every temporary of ours while its writer
// lives. -1 (errno set) when the system cannot make one.
int OpenUnnamed(const QByteArray& folder) {
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool LinkUnnamed(int fd, const QByteArray& name) {
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0) return true;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// A named temporary, locked, for systems without unnamed files. The lock is
// taken after the name exists: one removed by a sweep in that moment is
// seen unlinked, and another name is taken.
int OpenNamed(const QByteArray& folder, const QByteArray& base, QByteArray* temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = TempName(folder, base);
        const int fd =
            ::open(temp->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            continue;
        }
        struct stat st {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* reason) {
    if (path.isEmpty()) return Fail(reason, ENOENT);
    const QString target = AtomicWriteTarget(path);
    const QString folderPath = FolderOf(target);
    const QByteArray finalName = Encoded(target);
    const QByteArray folder = Encoded(folderPath);
    const QByteArray base = Encoded(target.mid(target.lastIndexOf(QLatin1Char('/')) + 1));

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

    // Next to the file, so the rename stays on one file system. Created
    // with 0666 so the umask applies as for a new file.
    QByteArray temp;
    bool named = false;
    int fd = OpenUnnamed(folder);
    if (fd < 0) {
        if (errno == EACCES || errno == EROFS || errno == ENOENT || errno == ENOSPC)
            return Fail(reason, errno);
        fd = OpenNamed(folder, base, &temp);
        if (fd < 0) return Fail(reason, errno);
        named = true;
    }

    // The first failing step's errno is the reason.
    int error = 0;
    auto step = [&error](bool done) {
        if (!done && error == 0) error = errno;
        return done && error == 0;
    };
    if (keepMode) {
        step(::fchmod(fd, old.st_mode & 07777) == 0);
        // The file stays whose it was: a file of another user (reached
        // through the user's own link) is not replaced by one of the
        // writer's; where the owner cannot be kept the write is refused. The
        // group is kept where the system allows.
        if (error == 0 && old.st_uid != geteuid())
            step(::fchown(fd, old.st_uid, old.st_gid) == 0);
        else if (error == 0 && old.st_gid != getegid())
            static_cast<void>(::fchown(fd, uid_t(-1), old.st_gid));
    }
    if (error == 0) step(WriteAll(fd, data.constData(), data.size()));
    if (error == 0) step(::fsync(fd) == 0);
    if (error == 0 && !named) {
        // Locked before it has a name, so no sweep can take it.
        step(::flock(fd, LOCK_EX) == 0);
        for (int attempt = 0; error == 0 && attempt < 100; ++attempt) {
            temp = TempName(folder, base);
            if (LinkUnnamed(fd, temp)) {
                named = true;
                break;
            }
            if (errno != EEXIST) step(false);
        }
        if (!named && error == 0) step((errno = EEXIST, false));
    }
    // Renamed while still open: the lock holds until the name is the file's.
    if (error == 0) step(::rename(temp.constData(), finalName.constData()) == 0);
    const bool closed = ::close(fd) == 0;
    if (error == 0 && !closed) error = errno;
    if (error != 0) {
        if (named) ::unlink(temp.constData());
        return Fail(reason, error);
    }
    SyncFolder(folder);
    return true;
}
