#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

#include "ui/update_net.h"

namespace {

class NetFetch final : public UpdateNetFetch {
  public:
    ~NetFetch() override { Abort(); }

    void Get(const QUrl& url, const QByteArray& agent, qint64 maxBytes, Done done) override {
        Abort();
        body_.clear();
        maxBytes_ = maxBytes;
        done_ = std::move(done);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, agent);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        reply_ = manager_.get(request);
        QObject::connect(reply_, &QNetworkReply::readyRead, &manager_, [this] {
            Read();
            if (body_.size() > maxBytes_) End(false);
        });
        QObject::connect(reply_, &QNetworkReply::finished, &manager_, [this] {
            const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const bool ok =
                reply_->error() == QNetworkReply::NoError && unsigned(status - 200) <= 99u;
            Read();
            End(ok && body_.size() <= maxBytes_);
        });
    }

    void Abort() override {
        if (!reply_) return;
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        reply->disconnect(&manager_);
        reply->abort();
        reply->deleteLater();
    }

    QByteArray Received() const override { return body_; }

  private:
    // Reads no more than one byte past the limit: enough to know it is passed.
    void Read() { body_ += reply_->read(maxBytes_ + 1 - body_.size()); }

    void End(bool ok) {
        Abort();
        // The call may end this object: nothing of it is used after.
        const Done done = std::exchange(done_, nullptr);
        const QByteArray body = body_;
        if (done) done(ok, body);
    }

    QNetworkAccessManager manager_;
    QNetworkReply* reply_ = nullptr;
    qint64 maxBytes_ = 0;
    QByteArray body_;
    Done done_;
};

}  // namespace

extern "C" Q_DECL_EXPORT UpdateNetFetch* velquin_update_net_create(int interfaceVersion) {
    if (interfaceVersion != kUpdateNetInterface) return nullptr;
    return new NetFetch;
}
