#include "platform/single_instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr char kActivateRequest[] = "activate\n";
// How long accepting pauses after a failed accept, and how long a
// connection may take to say what it wants before it is closed.
constexpr int kAcceptPauseMs = 200;
constexpr int kRequestTimeoutMs = 2000;

// A directory owned by this user that nobody else may enter or list.
bool IsPrivateFolder(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Names become single file names.
QString FileName(QString name) {
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QChar(0)) c = QLatin1Char('_');
    return name;
}

}  // namespace

SingleInstance::SingleInstance(const QString& lockName, const QString& serverName, QObject* parent)
    : QObject(parent), lockName_(FileName(lockName)), serverName_(FileName(serverName)) {}

SingleInstance::~SingleInstance() {
    // The lock stays held until the process ends, not until this object
    // goes: a copy is "running" for as long as its process lives.
    if (listenFd_ >= 0) ::close(listenFd_);
}

QString SingleInstance::RuntimeFolder() {
    const QString xdg = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (xdg.startsWith(QLatin1Char('/')) && IsPrivateFolder(xdg)) return xdg;
    const QString tmp = QStringLiteral("/tmp/velquin-%1").arg(geteuid());
    mkdir(QFile::encodeName(tmp).constData(), 0700);
    return IsPrivateFolder(tmp) ? tmp : QString();
}

QString SingleInstance::lockPath() const {
    return folder_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + lockName_ + ".lock";
}

QString SingleInstance::serverPath() const {
    return folder_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + serverName_;
}

SingleInstance::Claim SingleInstance::ClaimInstance() {
    if (lockFd_ >= 0) return Claim::First;
    folder_ = RuntimeFolder();
    if (folder_.isEmpty()) return Claim::Unchecked;
    // Close-on-exec, so programs started from this one do not inherit it.
    const int fd = open(QFile::encodeName(lockPath()).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Claim::Unchecked;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? Claim::Second : Claim::Unchecked;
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
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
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
    if (folder_.isEmpty()) folder_ = RuntimeFolder();
    if (folder_.isEmpty()) return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        const int left = std::max(1, timeoutMs - int(clock.elapsed()));
        if (socket.waitForConnected(left)) {
            socket.write(kActivateRequest, qint64(sizeof kActivateRequest - 1));
            const bool sent = socket.waitForBytesWritten(left);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(left);
            return sent;
        }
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
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A connection that says nothing is not kept open for ever.
    QTimer::singleShot(kRequestTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A request is one short line; anything else is not one.
        if (!socket->canReadLine() && socket->bytesAvailable() < 64) return;
        const QByteArray line = socket->readLine(64);
        if (line == kActivateRequest) emit activationRequested();
        socket->disconnectFromServer();
    });
}
