#include "platform/wayland/portal_session.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr unsigned kKeyboard = kPortalKeyboard, kPointer = kPortalPointer;
constexpr unsigned kMonitorSource = 1;
constexpr unsigned kPersistUntilRevoked = 2;
// The portal's answers in a Response.
constexpr unsigned kResponseCancelled = 1;

std::mutex g_mutex;
std::shared_ptr<const PortalGrant> g_grant;

void SetGrant(std::shared_ptr<const PortalGrant> grant) {
    std::shared_ptr<const PortalGrant> old;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        old = std::move(g_grant);
        g_grant = std::move(grant);
    }
    if (old) {
        QDBusMessage close =
            QDBusMessage::createMethodCall(kPortal, old->handle, kSession, "Close");
        QDBusConnection(old->bus).send(close);
    }
}

QString ReadToken(const QString& file) {
    if (file.isEmpty()) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // A token is short printable text; anything else is not ours.
    const QByteArray data = f.read(4096).trimmed();
    for (char c : data)
        if (c < 0x21 || c > 0x7e) return {};
    return QString::fromLatin1(data);
}

// Kept readable by the user alone: the token opens the desktop's input to
// whoever holds it.
bool WriteToken(const QString& file, const QString& token) {
    if (file.isEmpty()) return true;
    CreateFolderTree(QFileInfo(file).path());
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    return WriteFileAtomically(file, token.toLatin1() + '\n');
}

// The sender part of request and session paths: the unique name without
// its ':' and with '_' for '.'.
QString SenderPart(const QDBusConnection& bus) {
    QString s = bus.baseService();
    s.remove(0, 1);
    s.replace('.', '_');
    return s;
}

QString NewToken() {
    return QStringLiteral("velquin%1")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// A start that must not ask whose token was not honoured: the portal showed
// its dialog (or refused) where nobody may be there to answer.
QString WithdrawnText() {
    return QStringLiteral(
        "the desktop's permission to control the keyboard and mouse was withdrawn or has lapsed");
}

QList<PortalStream> ReadStreams(const QVariant& value) {
    QList<PortalStream> streams;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType) return streams;
    arg.beginArray();
    while (!arg.atEnd()) {
        PortalStream st;
        QVariantMap props;
        arg.beginStructure();
        arg >> st.node >> props;
        arg.endStructure();
        int x = 0, y = 0, w = 0, h = 0;
        auto pair = [](const QVariant& v, int* a, int* b) {
            const QDBusArgument p = v.value<QDBusArgument>();
            if (p.currentType() != QDBusArgument::StructureType) return;
            p.beginStructure();
            p >> *a >> *b;
            p.endStructure();
        };
        pair(props.value("position"), &x, &y);
        pair(props.value("size"), &w, &h);
        st.area = QRect(x, y, w, h);
        streams.push_back(st);
    }
    arg.endArray();
    return streams;
}

}  // namespace

// The steps of one start, each waiting for the portal's Response to a
// request: CreateSession, SelectDevices, SelectSources, Start.
class PortalStarter : public QObject {
    Q_OBJECT
  public:
    PortalStarter(const QDBusConnection& bus, const PortalStartOptions& options,
                  std::function<void(const PortalStartResult&)> done)
        : bus_(bus), options_(options), done_(std::move(done)) {
        answerTimer_.setSingleShot(true);
        connect(&answerTimer_, &QTimer::timeout, this,
                [this] { Finish(PortalOutcome::Withdrawn, WithdrawnText()); });
    }

    void Begin() {
        SetGrant(nullptr);
        token_ = ReadToken(options_.tokenFile);
        if (token_.isEmpty() && !options_.mayAsk) {
            Finish(PortalOutcome::NotGiven,
                   QStringLiteral("the desktop's permission to control the keyboard and "
                                  "mouse was never given"));
            return;
        }
        if (!bus_.isConnected()) {
            Finish(PortalOutcome::Failed, QStringLiteral("there is no session bus"));
            return;
        }
        CreateSession();
    }

  private slots:
    void Response(const QDBusMessage& m) {
        if (m.path() != request_) return;
        Unsubscribe();
        const unsigned code = m.arguments().value(0).toUInt();
        const QVariantMap results = qdbus_cast<QVariantMap>(m.arguments().value(1));
        if (code != 0) {
            Refused(code);
            return;
        }
        switch (step_) {
            case Step::Create:
                handle_ = results.value("session_handle").toString();
                SelectDevices();
                break;
            case Step::Devices:
                SelectSources();
                break;
            case Step::Sources:
                Start();
                break;
            case Step::Start:
                Started(results);
                break;
        }
    }

    void SessionClosed(const QDBusMessage& m) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_grant && g_grant->handle == m.path()) g_grant.reset();
    }

  private:
    enum class Step { Create, Devices, Sources, Start };

    // Calls a portal method that answers with a request, after listening
    // on the request's path (made from the handle_token) so no Response is
    // missed.
    void Ask(Step step, const QString& iface, const QString& method, QVariantList args,
             QVariantMap options) {
        step_ = step;
        const QString token = NewToken();
        options["handle_token"] = token;
        args.push_back(options);
        request_ = kPortalPath + "/request/" + SenderPart(bus_) + "/" + token;
        bus_.connect(kPortal, request_, kRequest, "Response", this, SLOT(Response(QDBusMessage)));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, iface, method);
        call.setArguments(args);
        const QDBusMessage reply = bus_.call(call);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            Unsubscribe();
            Finish(PortalOutcome::Failed, QStringLiteral("the desktop portal refused %1 (%2)")
                                              .arg(method, reply.errorMessage()));
            return;
        }
        // An older portal makes its own path; listen there too.
        const QString given = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!given.isEmpty() && given != request_) {
            Unsubscribe();
            request_ = given;
            bus_.connect(kPortal, request_, kRequest, "Response", this,
                         SLOT(Response(QDBusMessage)));
        }
    }

    void Unsubscribe() {
        bus_.disconnect(kPortal, request_, kRequest, "Response", this,
                        SLOT(Response(QDBusMessage)));
    }

    void CreateSession() {
        QVariantMap options;
        options["session_handle_token"] = NewToken();
        Ask(Step::Create, kRemoteDesktop, "CreateSession", {}, options);
    }

    void SelectDevices() {
        bus_.connect(kPortal, handle_, kSession, "Closed", this, SLOT(SessionClosed(QDBusMessage)));
        QVariantMap options;
        options["types"] = kKeyboard | kPointer;
        options["persist_mode"] = kPersistUntilRevoked;
        if (!token_.isEmpty()) options["restore_token"] = token_;
        Ask(Step::Devices, kRemoteDesktop, "SelectDevices",
            {QVariant::fromValue(QDBusObjectPath(handle_))}, options);
    }

    void SelectSources() {
        QVariantMap options;
        options["types"] = kMonitorSource;
        options["multiple"] = true;
        Ask(Step::Sources, kScreenCast, "SelectSources",
            {QVariant::fromValue(QDBusObjectPath(handle_))}, options);
    }

    void Start() {
        if (token_.isEmpty()) ++asks_;
        // Without a token the dialog is shown: a start that must not ask
        // gives up unless the portal answers at once.
        if (!options_.mayAsk) answerTimer_.start(options_.answerWaitMs);
        Ask(Step::Start, kRemoteDesktop, "Start",
            {QVariant::fromValue(QDBusObjectPath(handle_)), QString()}, {});
    }

    void Started(const QVariantMap& results) {
        answerTimer_.stop();
        auto grant = std::make_shared<PortalGrant>();
        grant->bus = bus_;
        grant->handle = handle_;
        grant->devices = results.value("devices").toUInt();
        for (const PortalStream& st : ReadStreams(results.value("streams")))
            grant->streams.push_back(st);
        const QString token = results.value("restore_token").toString();
        if (!token.isEmpty()) WriteToken(options_.tokenFile, token);
        if ((grant->devices & (kKeyboard | kPointer)) != (kKeyboard | kPointer) ||
            grant->streams.empty()) {
            CloseOpenSession();
            Finish(PortalOutcome::Failed,
                   QStringLiteral("the desktop gave no keyboard, pointer or screen"));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_grant = std::move(grant);
        }
        handle_.clear();
        Finish(PortalOutcome::Started, {});
    }

    void Refused(unsigned code) {
        answerTimer_.stop();
        CloseOpenSession();
        // A token the portal no longer honours: ask again, once.
        if (!token_.isEmpty() && options_.mayAsk && !retried_) {
            retried_ = true;
            token_.clear();
            CreateSession();
            return;
        }
        if (!options_.mayAsk) {
            Finish(PortalOutcome::Withdrawn, WithdrawnText());
            return;
        }
        Finish(
            code == kResponseCancelled ? PortalOutcome::Refused : PortalOutcome::Failed,
            code == kResponseCancelled
                ? QStringLiteral("the permission to control the keyboard and mouse was not given")
                : QStringLiteral("the desktop portal could not start a remote-desktop session"));
    }

    void CloseOpenSession() {
        if (handle_.isEmpty()) return;
        bus_.disconnect(kPortal, handle_, kSession, "Closed", this,
                        SLOT(SessionClosed(QDBusMessage)));
        QDBusMessage close = QDBusMessage::createMethodCall(kPortal, handle_, kSession, "Close");
        bus_.send(close);
        handle_.clear();
    }

    void Finish(PortalOutcome outcome, const QString& message) {
        if (finished_) return;
        finished_ = true;
        answerTimer_.stop();
        if (outcome != PortalOutcome::Started) {
            Unsubscribe();
            CloseOpenSession();
        }
        PortalStartResult result;
        result.outcome = outcome;
        result.asks = asks_;
        result.message = message;
        auto done = std::move(done_);
        // The object stays for the Closed signal of the session it opened;
        // a later start replaces the session and this object with it.
        if (outcome != PortalOutcome::Started) deleteLater();
        if (done) done(result);
    }

    QDBusConnection bus_;
    PortalStartOptions options_;
    std::function<void(const PortalStartResult&)> done_;
    QTimer answerTimer_;
    QString token_;
    QString handle_;
    QString request_;
    Step step_ = Step::Create;
    int asks_ = 0;
    bool retried_ = false;
    bool finished_ = false;
};

void StartPortalSession(const QDBusConnection& bus, const PortalStartOptions& options,
                        std::function<void(const PortalStartResult&)> done) {
    // The starter of the running session listens for its Closed signal
    // until the next start.
    static PortalStarter* running = nullptr;
    if (running) running->deleteLater();
    running = new PortalStarter(bus, options, [done = std::move(done)](const PortalStartResult& r) {
        if (r.outcome != PortalOutcome::Started) running = nullptr;
        if (done) done(r);
    });
    running->Begin();
}

PortalStartResult StartPortalSessionAndWait(const QDBusConnection& bus,
                                            const PortalStartOptions& options) {
    QEventLoop loop;
    PortalStartResult result;
    bool ended = false;
    StartPortalSession(bus, options, [&](const PortalStartResult& r) {
        result = r;
        ended = true;
        loop.quit();
    });
    if (!ended) loop.exec();
    return result;
}

std::shared_ptr<const PortalGrant> CurrentPortalSession() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_grant;
}

void ClosePortalSession() {
    SetGrant(nullptr);
}

QString PortalTokenFile(const QString& settingsFolder) {
    return settingsFolder + QStringLiteral("/remote-desktop-token");
}

PortalFacts ReadPortalFacts(const QDBusConnection& bus, const QString& tokenFile) {
    PortalFacts f;
    f.tokenFile = tokenFile;
    f.tokenHeld = !ReadToken(tokenFile).isEmpty();
    if (f.tokenHeld) f.tokenRenewed = QFileInfo(tokenFile).lastModified();
    f.busReached = bus.isConnected();
    if (!f.busReached) {
        f.busError = bus.lastError().message();
        return f;
    }
    // Properties only: reading them starts the portal where it is started
    // on demand, and shows nothing.
    auto property = [&](const QString& iface, const char* name) -> unsigned {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get.setArguments({iface, QString::fromLatin1(name)});
        const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
        if (reply.type() != QDBusMessage::ReplyMessage) return 0;
        return reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
    };
    f.remoteDesktopVersion = property(kRemoteDesktop, "version");
    if (f.remoteDesktopVersion) f.deviceTypes = property(kRemoteDesktop, "AvailableDeviceTypes");
    f.screenCastVersion = property(kScreenCast, "version");
    if (f.screenCastVersion) f.cursorModes = property(kScreenCast, "AvailableCursorModes");
    f.globalShortcutsVersion =
        property(QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), "version");
    return f;
}

QString PortalPermissionHelp(const QString& programName) {
    return QStringLiteral(
               "Start %1 from its window once and allow it to control the keyboard and mouse "
               "in the desktop's dialog; later runs are then let in without asking.")
        .arg(programName);
}

#include "portal_session.moc"
