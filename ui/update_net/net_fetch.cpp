#include <QSslSocket>
#include <QTcpSocket>

#include <memory>
#include <utility>

#include "ui/update_net.h"

// A GET of one small page over HTTP/1.1 on a socket of its own, on the
// event loop of the thread that asks. Everything the server sends is
// bounded: the status line and headers together, each chunk-size line and
// the body; what passes a bound ends the request for good. Nothing runs on
// a thread of its own, so an abort closes the socket then and there and no
// destructor waits on the network.

namespace {

// Far more than any version page's headers take.
constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 1024;
// What the socket buffers for us at most; the rest waits in the kernel.
constexpr qint64 kReadBufferBytes = 64 * 1024;
constexpr int kMaxRedirects = 5;

class NetFetch final : public UpdateNetFetch {
  public:
    ~NetFetch() override { Abort(); }

    void Get(const QUrl& url, const QByteArray& agent, qint64 maxBytes, Done done) override {
        Abort();
        body_.clear();
        maxBytes_ = maxBytes;
        agent_ = agent;
        done_ = std::move(done);
        redirects_ = 0;
        Open(url);
    }

    void Abort() override {
        ++generation_;
        if (!socket_) return;
        std::unique_ptr<QTcpSocket> socket = std::move(socket_);
        socket->disconnect();
        socket->abort();
        // Deleted from the event loop: this may run inside one of its
        // signals.
        socket.release()->deleteLater();
    }

    QByteArray Received() const override { return body_; }

  private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

    void Open(const QUrl& url) {
        Abort();
        ++generation_;
        url_ = url;
        const QString scheme = url.scheme().toLower();
        const bool tls = scheme == QLatin1String("https");
        if ((!tls && scheme != QLatin1String("http")) || url.host().isEmpty() ||
            (tls && !QSslSocket::supportsSsl())) {
            FailLater();
            return;
        }
        pending_.clear();
        stage_ = Stage::Head;
        status_ = 0;
        length_ = -1;
        chunked_ = false;
        location_.clear();
        if (tls) {
            auto* ssl = new QSslSocket;
            socket_.reset(ssl);
            QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this] { SendRequest(); });
        } else {
            socket_ = std::make_unique<QTcpSocket>();
            QObject::connect(socket_.get(), &QTcpSocket::connected, socket_.get(),
                             [this] { SendRequest(); });
        }
        socket_->setReadBufferSize(kReadBufferBytes);
        QTcpSocket* s = socket_.get();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this] { OnReadable(); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this] { OnClosed(); });
        QObject::connect(s, &QAbstractSocket::errorOccurred, s,
                         [this](QAbstractSocket::SocketError error) {
                             if (error == QAbstractSocket::RemoteHostClosedError)
                                 OnClosed();
                             else
                                 End(false);
                         });
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (tls)
            static_cast<QSslSocket*>(s)->connectToHostEncrypted(url.host(), port);
        else
            s->connectToHost(url.host(), port);
    }

    void SendRequest() {
        QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty()) target = "/";
        if (url_.hasQuery()) target += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':')) host = '[' + host + ']';
        if (url_.port() > 0) host += ':' + QByteArray::number(url_.port());
        // Always from the server, never from a cache on the way.
        socket_->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                       "\r\nUser-Agent: " + agent_ +
                       "\r\nAccept: */*\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n"
                       "Connection: close\r\n\r\n");
    }

    void OnReadable() {
        while (socket_ && socket_->bytesAvailable() > 0) {
            pending_ += socket_->read(kReadBufferBytes);
            if (!Consume()) return;
        }
    }

    // Takes what pending_ holds as far as it goes; false once the request
    // has ended.
    bool Consume() {
        for (;;) {
            switch (stage_) {
                case Stage::Head: {
                    const qsizetype end = pending_.indexOf("\r\n\r\n");
                    if (end < 0) {
                        if (pending_.size() > kMaxHeaderBytes) return End(false);
                        return true;
                    }
                    if (end > kMaxHeaderBytes) return End(false);
                    const QByteArray head = pending_.left(end);
                    pending_.remove(0, end + 4);
                    if (!ReadHead(head)) return End(false);
                    if (status_ >= 100 && status_ < 200) continue;  // an interim answer
                    if (status_ >= 300 && status_ < 400 && !location_.isEmpty()) return Redirect();
                    if (status_ == 204 || status_ == 304 || length_ == 0) return End(true);
                    stage_ = chunked_ ? Stage::ChunkSize : Stage::Body;
                    continue;
                }
                case Stage::Body: {
                    if (!TakeBody(pending_)) return false;
                    pending_.clear();
                    if (length_ >= 0 && body_.size() >= length_) return End(true);
                    return true;
                }
                case Stage::ChunkSize: {
                    const qsizetype end = pending_.indexOf("\r\n");
                    if (end < 0) {
                        if (pending_.size() > kMaxChunkLineBytes) return End(false);
                        return true;
                    }
                    QByteArray line = pending_.left(end);
                    pending_.remove(0, end + 2);
                    const qsizetype ext = line.indexOf(';');
                    if (ext >= 0) line.truncate(ext);
                    bool ok = false;
                    chunkLeft_ = line.trimmed().toLongLong(&ok, 16);
                    if (!ok || chunkLeft_ < 0) return End(false);
                    stage_ = chunkLeft_ == 0 ? Stage::Trailer : Stage::ChunkData;
                    continue;
                }
                case Stage::ChunkData: {
                    const qsizetype take = qsizetype(qMin<qint64>(chunkLeft_, pending_.size()));
                    if (!TakeBody(pending_.left(take))) return false;
                    pending_.remove(0, take);
                    chunkLeft_ -= take;
                    if (chunkLeft_ > 0) return true;
                    stage_ = Stage::ChunkEnd;
                    continue;
                }
                case Stage::ChunkEnd: {
                    if (pending_.size() < 2) return true;
                    if (!pending_.startsWith("\r\n")) return End(false);
                    pending_.remove(0, 2);
                    stage_ = Stage::ChunkSize;
                    continue;
                }
                case Stage::Trailer:
                    // The body is whole; what trails it is not needed.
                    return End(true);
            }
        }
    }

    // The status line and the headers that matter here.
    bool ReadHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        if (status.size() < 2 || !status[0].startsWith("HTTP/1.")) return false;
        bool ok = false;
        status_ = status[1].toInt(&ok);
        if (!ok || status_ < 100 || status_ > 999) return false;
        length_ = -1;
        chunked_ = false;
        location_.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                length_ = value.toLongLong(&ok);
                if (!ok || length_ < 0) return false;
            } else if (name == "transfer-encoding") {
                chunked_ = value.toLower().contains("chunked");
            } else if (name == "location") {
                location_ = value;
            }
        }
        // A body announced longer than allowed is not fetched at all.
        return !(status_ >= 200 && status_ < 300 && length_ > maxBytes_);
    }

    bool TakeBody(const QByteArray& data) {
        body_ += data.left(qsizetype(maxBytes_ + 1 - body_.size()));
        if (body_.size() > maxBytes_) return End(false);
        return true;
    }

    // Followed as a browser would, never from https to http.
    bool Redirect() {
        const QUrl next = url_.resolved(QUrl::fromEncoded(location_));
        const QString scheme = next.scheme().toLower();
        if (++redirects_ > kMaxRedirects ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            (url_.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")))
            return End(false);
        Open(next);
        return false;
    }

    void OnClosed() {
        if (!socket_) return;
        if (socket_->bytesAvailable() > 0) {
            OnReadable();
            if (!socket_) return;
        }
        // Without a length the body runs to the end of the connection.
        End(stage_ == Stage::Body && length_ < 0);
    }

    void FailLater() {
        // As every other outcome: from the event loop, after Get returns,
        // unless the request has been ended or replaced meanwhile.
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            &context_,
            [this, generation] {
                if (generation == generation_) End(false);
            },
            Qt::QueuedConnection);
    }

    bool End(bool ok) {
        Abort();
        const bool success = ok && status_ >= 200 && status_ < 300 && body_.size() <= maxBytes_;
        // The call may end this object: nothing of it is used after.
        const Done done = std::exchange(done_, nullptr);
        const QByteArray body = body_;
        if (done) done(success, body);
        return false;
    }

    std::unique_ptr<QTcpSocket> socket_;
    QObject context_;
    quint64 generation_ = 0;
    QUrl url_;
    QByteArray agent_;
    qint64 maxBytes_ = 0;
    QByteArray body_;
    QByteArray pending_;
    QByteArray location_;
    Stage stage_ = Stage::Head;
    int status_ = 0;
    qint64 length_ = -1;
    qint64 chunkLeft_ = 0;
    bool chunked_ = false;
    int redirects_ = 0;
    Done done_;
};

}  // namespace

extern "C" Q_DECL_EXPORT UpdateNetFetch* velquin_update_net_create(int interfaceVersion) {
    if (interfaceVersion != kUpdateNetInterface) return nullptr;
    return new NetFetch;
}
