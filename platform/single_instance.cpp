#include "platform/single_instance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char kActivateRequest[] = "activate\n";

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
    if (server_) server_->close();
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

    // Holding the lock, any socket left by an earlier copy is stale.
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverPath());
    if (server_->listen(serverPath())) {
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    }
    return Claim::First;
}

bool SingleInstance::AskFirstToActivate(int timeoutMs) {
    if (folder_.isEmpty()) folder_ = RuntimeFolder();
    if (folder_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kActivateRequest, qint64(sizeof kActivateRequest - 1));
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return sent;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request is one short line; anything else is not one.
            if (!socket->canReadLine() && socket->bytesAvailable() < 64) return;
            const QByteArray line = socket->readLine(64);
            if (line == kActivateRequest) emit activationRequested();
            socket->disconnectFromServer();
        });
    }
}
