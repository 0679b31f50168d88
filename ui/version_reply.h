#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

struct VersionInfo;
class UpdateNetFetch;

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

// The folder the update check's network module (ui/update_net.h) is loaded
// from: the running program's own folder unless set. Returns the previous
// value.
QString SetUpdateModuleFolder(const QString& folder);

// Asks a web page for its text, on the event loop (Qt Network, in the module
// loaded the first time a request starts), and tells once with Finished
// whether it got all of it: the address was http or https, the module could
// be loaded, the server answered with a 2xx status, and the body, no longer
// than kMaxVersionReplyBytes, was read to its end, all within the time
// allowed. Reply() holds what was read (also after a failure); ModuleError()
// why the module could not be loaded, if it could not. Destroying the
// object, or Abandon, ends the request without Finished.
class FetchVersionReply : public QObject {
    Q_OBJECT
  public:
    explicit FetchVersionReply(QObject* parent = nullptr);
    ~FetchVersionReply() override;

    // agent: the User-Agent, the program's executable name.
    void Start(const QUrl& url, int timeoutMs, const QByteArray& agent);
    void Abandon();
    bool Running() const { return running_; }
    const QString& Reply() const { return text_; }
    const QString& ModuleError() const { return moduleError_; }

  signals:
    void Finished(bool ok);

  private:
    void FailLater();
    void End(bool ok, const QByteArray& body);

    std::unique_ptr<UpdateNetFetch> net_;
    bool running_ = false;
    QTimer deadline_;
    QString text_;
    QString moduleError_;
};
