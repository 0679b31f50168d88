#include "platform/file_read.h"

#include "platform/file_names.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileRead ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes) {
    bytes->clear();
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Refused;
    struct stat st {};
    FileRead result = FileRead::Refused;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
        // One byte more than the limit shows a file that grew meanwhile.
        QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) result = FileRead::Ok;
                break;
            }
            got += n;
            if (got > limit) break;
            if (got == data.size()) data.resize(data.size() + 4096);
        }
        if (result == FileRead::Ok) {
            data.truncate(got);
            *bytes = std::move(data);
        }
    }
    ::close(fd);
    return result;
}
