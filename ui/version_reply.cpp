#include "ui/version_reply.h"

#include <QLibrary>

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "platform/folders.h"
#include "platform/version_info.h"
#include "ui/update_net.h"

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

namespace {

QString& ModuleFolder() {
    static QString folder;
    return folder;
}

// The module's entry point. Loaded by its full path in the program folder
// only, never from a search path or anything another account may write; once
// loaded it stays for the life of the process.
UpdateNetCreate LoadModule(QString* error) {
    static QString loadedPath;
    static UpdateNetCreate create = nullptr;
    const QString folder = ModuleFolder().isEmpty() ? ProgramFolder() : ModuleFolder();
    const QString path = folder + QLatin1Char('/') + QLatin1String(kUpdateNetModule);
    if (create && path == loadedPath) return create;
    if (folder.isEmpty()) {
        *error = QStringLiteral("the program folder is not known");
        return nullptr;
    }
    QLibrary library(path);
    const auto entry = library.load()
                           ? reinterpret_cast<UpdateNetCreate>(library.resolve(kUpdateNetEntry))
                           : nullptr;
    if (!entry) {
        *error = library.errorString();
        return nullptr;
    }
    loadedPath = path;
    create = entry;
    return create;
}

}  // namespace

QString SetUpdateModuleFolder(const QString& folder) {
    return std::exchange(ModuleFolder(), folder);
}

FetchVersionReply::FetchVersionReply(QObject* parent) : QObject(parent) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { End(false, net_->Received()); });
}

FetchVersionReply::~FetchVersionReply() {
    Abandon();
}

void FetchVersionReply::Start(const QUrl& url, int timeoutMs, const QByteArray& agent) {
    Abandon();
    text_.clear();
    moduleError_.clear();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        FailLater();
        return;
    }
    if (!net_) {
        QString error;
        if (const UpdateNetCreate create = LoadModule(&error)) {
            net_.reset(create(kUpdateNetInterface));
            if (!net_) error = QStringLiteral("the module is of another version");
        }
        if (!net_) {
            moduleError_ = error;
            FailLater();
            return;
        }
    }
    running_ = true;
    net_->Get(url, agent, kMaxVersionReplyBytes,
              [this](bool ok, const QByteArray& body) { End(ok, body); });
    deadline_.start(timeoutMs);
}

// Told from the event loop, as every other outcome is.
void FetchVersionReply::FailLater() {
    QMetaObject::invokeMethod(
        this, [this] { emit Finished(false); }, Qt::QueuedConnection);
}

void FetchVersionReply::Abandon() {
    deadline_.stop();
    if (!running_) return;
    running_ = false;
    net_->Abort();
}

void FetchVersionReply::End(bool ok, const QByteArray& body) {
    Abandon();
    text_ = QString::fromUtf8(body.left(kMaxVersionReplyBytes));
    emit Finished(ok);
}
