#include "ui/version_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "platform/version_info.h"

double CondensedVersion(const QString& executable) {
    return CondensedVersionOf(executable.isEmpty() ? ProductVersion()
                                                   : ReadVersionInfo(executable));
}

double CondensedVersionOf(const VersionInfo& info) {
    if (!info.valid) return 0.0;
    const QString condensed =
        QString::asprintf("%u.%u%u%u", info.parts[0], info.parts[1], info.parts[2], info.parts[3]);
    return ReadLeadingNumber(condensed).value_or(0.0);
}

std::optional<double> ReadLeadingNumber(const QString& text) {
    const std::string s = text.toStdString();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t digitsFrom = i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    // An exponent counts only when digits follow it.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(s.data() + digitsFrom, s.data() + i, value);
    if (result.ec == std::errc::invalid_argument) return std::nullopt;
    // Out of range: from_chars leaves the value; the text is still a number.
    if (result.ec == std::errc::result_out_of_range) value = HUGE_VAL;
    return negative ? -value : value;
}

FetchVersionReply::FetchVersionReply(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { End(false); });
}

FetchVersionReply::~FetchVersionReply() {
    Abandon();
}

void FetchVersionReply::Start(const QUrl& url, int timeoutMs, const QByteArray& agent) {
    Abandon();
    body_.clear();
    text_.clear();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Told from the event loop, as every other outcome is.
        QMetaObject::invokeMethod(
            this, [this] { emit Finished(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, agent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &FetchVersionReply::OnReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &FetchVersionReply::OnFinished);
    deadline_.start(timeoutMs);
}

void FetchVersionReply::Abandon() {
    deadline_.stop();
    if (!reply_) return;
    QNetworkReply* reply = std::exchange(reply_, nullptr);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void FetchVersionReply::OnReadyRead() {
    body_ += reply_->read(kMaxVersionReplyBytes + 1 - body_.size());
    if (body_.size() > kMaxVersionReplyBytes) End(false);
}

void FetchVersionReply::OnFinished() {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = reply_->error() == QNetworkReply::NoError && unsigned(status - 200) <= 99u;
    body_ += reply_->read(kMaxVersionReplyBytes + 1 - body_.size());
    if (body_.size() > kMaxVersionReplyBytes) ok = false;
    End(ok);
}

void FetchVersionReply::End(bool ok) {
    Abandon();
    text_ = QString::fromUtf8(body_.left(kMaxVersionReplyBytes));
    emit Finished(ok);
}
