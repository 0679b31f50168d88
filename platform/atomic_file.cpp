#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>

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

// The file a write to path really replaces: the target of a symbolic link,
// path itself otherwise.
QString WriteTarget(const QString& path) {
    QFileInfo info(path);
    if (!info.isSymLink()) return path;
    QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

void SyncFolder(const QByteArray& folder) {
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The temporary's name: hidden, random, and never longer than a file name
// may be, so a name that fits as the file also fits as its temporary.
QByteArray TempName(const QByteArray& folder, const QByteArray& base) {
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate(), 36);
    const qsizetype room = NAME_MAX - 2 - random.size() - 4;
    return folder + "/." + base.left(room) + "." + random + ".tmp";
}

bool Fail(QString* reason, int error) {
    if (reason) *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* reason) {
    if (path.isEmpty()) return Fail(reason, ENOENT);
    const QString target = WriteTarget(path);
    const QFileInfo targetInfo(target);
    const QByteArray finalName = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    const QByteArray base = QFile::encodeName(targetInfo.fileName());

    struct stat old {};
    const bool exists = ::stat(finalName.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return Fail(reason, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // A file the user made read-only stays as it is, as it would when
    // written in place (the mode is checked too: root may write anything).
    if (exists && (::access(finalName.constData(), W_OK) != 0 || (old.st_mode & 0222) == 0)) {
        return Fail(reason, EACCES);
    }

    // A hidden temporary next to the file, so the rename stays on one file
    // system. Created with 0666 so the umask applies as for a new file.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempName(folder, base);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Fail(reason, errno);
    }
    if (fd < 0) return Fail(reason, EEXIST);

    // The first failing step's errno is the reason.
    int error = 0;
    auto step = [&error](bool done) {
        if (!done && error == 0) error = errno;
        return done && error == 0;
    };
    if (exists) step(::fchmod(fd, old.st_mode & 07777) == 0);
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
