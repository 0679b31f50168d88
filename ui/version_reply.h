#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

struct VersionInfo;
class QNetworkAccessManager;
class QNetworkReply;

// The condensed version number of an executable: its product version a.b.c.d
// written "%d.%d%d%d" and read back as a number, so 3.3.4.6 gives 3.346 and
// 3.3.10.0 gives 3.3100 (3.31). An empty path means the running program; a
// file without a version gives 0.0.
double CondensedVersion(const QString& executable = QString());
// The same of a version already read; 0.0 when it is not valid.
double CondensedVersionOf(const VersionInfo& info);

// The number at the start of a text as a version reply holds it: blanks
// skipped, an optional sign, digits with an optional decimal point and an
// optional exponent; whatever follows is ignored. None when the text does
// not start with one (letters, "inf" and "nan" included).
std::optional<double> ReadLeadingNumber(const QString& text);

// A version reply is a few bytes; a reply longer than this is no version.
constexpr qint64 kMaxVersionReplyBytes = 64 * 1024;

// Asks a web page for its text, on the event loop (Qt Network), and tells
// once with Finished whether it got all of it: the address was http or
// https, the server answered with a 2xx status, and the body, no longer than
// kMaxVersionReplyBytes, was read to its end, all within the time allowed.
// Reply() holds what was read (also after a failure). Destroying the object,
// or Abandon, ends the request without Finished.
class FetchVersionReply : public QObject {
    Q_OBJECT
  public:
    explicit FetchVersionReply(QObject* parent = nullptr);
    ~FetchVersionReply() override;

    // agent: the User-Agent, the program's executable name.
    void Start(const QUrl& url, int timeoutMs, const QByteArray& agent);
    void Abandon();
    bool Running() const { return reply_ != nullptr; }
    const QString& Reply() const { return text_; }

  signals:
    void Finished(bool ok);

  private:
    void OnReadyRead();
    void OnFinished();
    void End(bool ok);

    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer deadline_;
    QByteArray body_;
    QString text_;
};
