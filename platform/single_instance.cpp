#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr char kActivateRequest[] = "activate\n";
// How long accepting pauses after a failed accept, and how long a
// connection may take to say what it wants before it is closed.
constexpr int kAcceptPauseMs = 200;
constexpr int kRequestTimeoutMs = 2000;
// The longest line read as a request.
constexpr qsizetype kMaxRequestBytes = 64;

// A directory (not a link) owned by this user that nobody else may enter or
// list; else why not.
bool IsPrivateFolder(const QString& path, QString* why = nullptr) {
    struct stat st {};
    QString reason;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISLNK(st.st_mode))
        reason = QStringLiteral("it is a symbolic link");
    else if (!S_ISDIR(st.st_mode))
        reason = QStringLiteral("it is not a folder");
    else if (st.st_uid != geteuid())
        reason = QStringLiteral("it belongs to another user");
    else if ((st.st_mode & 077) != 0)
        reason = QStringLiteral("others may use it");
    if (why) *why = reason;
    return reason.isEmpty();
}

// The socket's address; false when the path is too long for one.
bool SocketAddress(const QByteArray& path, sockaddr_un* addr) {
    *addr = sockaddr_un{};
    addr->sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until fd is ready for events or the deadline of clock has passed.
bool WaitFor(int fd, short events, const QElapsedTimer& clock, int timeoutMs) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int left = std::max(0, timeoutMs - int(clock.elapsed()));
        const int n = ::poll(&p, 1, left);
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// One attempt to hand the request to a listening copy: connect, then write
// the whole request before the deadline. None when no copy listens (no
// socket, refused, its queue full); else whether the request was written.
std::optional<bool> SendRequest(const QByteArray& path, const QElapsedTimer& clock, int timeoutMs) {
    sockaddr_un addr;
    if (!SocketAddress(path, &addr)) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<bool> sent;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        const char* data = kActivateRequest;
        size_t left = sizeof kActivateRequest - 1;
        while (left > 0) {
            // Never killed by SIGPIPE when the first copy closes first.
            const ssize_t n = ::send(fd, data, left, MSG_NOSIGNAL);
            if (n > 0) {
                data += n;
                left -= size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                       WaitFor(fd, POLLOUT, clock, timeoutMs)) {
                continue;
            } else {
                break;
            }
        }
        sent = left == 0;
    }
    ::close(fd);
    return sent;
}

// Names become single file names.
QString FileName(QString name) {
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QChar(0)) c = QLatin1Char('_');
    return name;
}

}  // namespace

SingleInstance::SingleInstance(const QString& lockName, const QString& socketName, QObject* parent,
                               const QString& folder)
    : QObject(parent), folder_(folder), fixedFolder_(folder) {
    // Copies on two displays of the same user are two copies, as two logons
    // are.
    const QString display = QLatin1Char('-') + SessionKey(qEnvironmentVariable("DISPLAY"),
                                                          qEnvironmentVariable("WAYLAND_DISPLAY"),
                                                          qEnvironmentVariable("XDG_RUNTIME_DIR"));
    lockName_ = FileName(lockName + display);
    serverName_ = FileName(socketName + display);
}

QString SingleInstance::DisplayKey(const QString& display) {
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return QStringLiteral("none");
    QString host = display.left(colon);
    QString number = display.mid(colon + 1);
    // The screen does not matter: one server, one copy.
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    if (dot >= 0) number.truncate(dot);
    if (host.startsWith(QLatin1String("unix/"))) host.clear();
    if (host.isEmpty() || host == QLatin1String("unix")) return number;
    return host + QLatin1Char('_') + number;
}

QString SingleInstance::SessionKey(const QString& display, const QString& waylandDisplay,
                                   const QString& runtimeDir) {
    if (display.contains(QLatin1Char(':')) || waylandDisplay.isEmpty()) return DisplayKey(display);
    // A compositor is told by its socket, which a relative name finds in
    // the runtime folder; the path is hashed into a short name.
    const QString socket = waylandDisplay.startsWith(QLatin1Char('/'))
                               ? waylandDisplay
                               : runtimeDir + QLatin1Char('/') + waylandDisplay;
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(socket), QCryptographicHash::Sha1);
    return QStringLiteral("wayland_") + QString::fromLatin1(hash.toHex().left(12));
}

SingleInstance::~SingleInstance() {
    // The lock stays held until the process ends, not until this object
    // goes: a copy is "running" for as long as its process lives.
    if (listenFd_ >= 0) ::close(listenFd_);
}

QString SingleInstance::RuntimeFolder(QString* error, const QString& runUser, const QString& tmp) {
    // Never from the environment: every start of the user must come to the
    // same folder, the ones with a stripped environment too.
    const QString own = runUser + QStringLiteral("/%1").arg(geteuid());
    if (IsPrivateFolder(own)) return own;
    const QString folder = tmp + QStringLiteral("/velquin-%1").arg(geteuid());
    mkdir(QFile::encodeName(folder).constData(), 0700);
    QString why;
    if (IsPrivateFolder(folder, &why)) return folder;
    if (error) *error = QStringLiteral("The folder %1 is not safe to use: %2.").arg(folder, why);
    return QString();
}

QString SingleInstance::lockPath() const {
    return folder_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + lockName_ + ".lock";
}

QString SingleInstance::serverPath() const {
    return folder_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + serverName_;
}

SingleInstance::Claim SingleInstance::ClaimInstance() {
    if (lockFd_ >= 0) return Claim::First;
    failure_.clear();
    folder_ = fixedFolder_.isEmpty() ? RuntimeFolder(&failure_) : fixedFolder_;
    if (folder_.isEmpty()) return Claim::Failed;
    // Close-on-exec, so programs started from this one do not inherit it.
    const int fd = open(QFile::encodeName(lockPath()).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st {};
    auto fail = [this](const QString& why) {
        failure_ = QStringLiteral("The lock file %1 cannot be used: %2.").arg(lockPath(), why);
        return Claim::Failed;
    };
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return fail(QStringLiteral("it is not a file of this user"));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        if (err == EWOULDBLOCK) return Claim::Second;
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    }
    lockFd_ = fd;

    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] {
        if (listenFd_ < 0) {
            if (!Listen()) retry_->start(1000);
        } else {
            notifier_->setEnabled(true);
        }
    });
    // A socket that cannot be made now (no file descriptor left) is tried
    // again each second: later copies must find it.
    if (!Listen()) retry_->start(1000);
    return Claim::First;
}

bool SingleInstance::Listen() {
    const QByteArray path = QFile::encodeName(serverPath());
    sockaddr_un addr;
    if (!SocketAddress(path, &addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Holding the lock, any socket left by an earlier copy is stale.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::OnNewConnection);
    return true;
}

bool SingleInstance::AskFirstToActivate(int timeoutMs) {
    if (folder_.isEmpty()) folder_ = fixedFolder_.isEmpty() ? RuntimeFolder() : fixedFolder_;
    if (folder_.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(serverPath());
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (const std::optional<bool> sent = SendRequest(path, clock, timeoutMs)) return *sent;
        if (clock.elapsed() + 100 >= timeoutMs) return false;
        QThread::msleep(100);
    }
}

void SingleInstance::OnNewConnection() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Serve(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // Anything else (no file descriptor, no memory): the socket stays,
        // and accepting starts again in a moment instead of spinning.
        notifier_->setEnabled(false);
        retry_->start(kAcceptPauseMs);
        return;
    }
}

void SingleInstance::Serve(int fd) {
    // The connection lives as long as its notifier, which closes it when it
    // goes: when the request has been read, when the peer has closed, or when
    // this object goes.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    auto end = [notifier] {
        notifier->setEnabled(false);
        notifier->deleteLater();
    };
    // A connection that says nothing is not kept open for ever.
    QTimer::singleShot(kRequestTimeoutMs, notifier, end);
    auto line = std::make_shared<QByteArray>();
    connect(notifier, &QSocketNotifier::activated, this, [this, fd, line, end] {
        char buf[kMaxRequestBytes];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n > 0) line->append(buf, n);
            // A request is one short line; anything else is not one.
            const qsizetype newline = line->indexOf('\n');
            if (newline >= 0 || line->size() >= kMaxRequestBytes) {
                if (line->left(newline + 1) == kActivateRequest) emit activationRequested();
                end();
                return;
            }
            if (n <= 0) {  // closed before a whole line, or broken
                end();
                return;
            }
        }
    });
}
