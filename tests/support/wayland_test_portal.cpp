// A desktop portal of the tests' own for a headless mutter: it serves the
// RemoteDesktop and ScreenCast portal interfaces on the session bus and
// forwards to mutter's own remote-desktop and screen-cast D-Bus API, as the
// GNOME portal back end does. Where that back end shows its dialog, this one
// answers as the test has told it (org.velquin.TestPortal): grant, refuse, or
// nobody there to answer. Restore tokens are kept while it runs; withdrawing
// the permission forgets them and ends the sessions running. A token it does
// not know (one forgotten after a new login) brings up the dialog, or, when
// told so, fails the start as some portal versions do.
//
//   velquin_test_portal CONNECTOR[,CONNECTOR...] LAYOUT READY_FILE
//
// (the monitors a granted session casts, as mutter names them: "Meta-0").
// It also stands in for systemd's localed (org.freedesktop.locale1), where
// mutter reads the keyboard layout it starts with: LAYOUT. READY_FILE is
// made once both names are taken.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace {

const QString kPortalPath = "/org/freedesktop/portal/desktop";
const QString kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
const QString kScreenCast = "org.freedesktop.portal.ScreenCast";
const QString kSessionIface = "org.freedesktop.portal.Session";
const QString kRequestIface = "org.freedesktop.portal.Request";
const QString kControl = "org.velquin.TestPortal";
const QString kMutterRd = "org.gnome.Mutter.RemoteDesktop";
const QString kMutterSc = "org.gnome.Mutter.ScreenCast";

struct Stream {
    QString path;  // mutter's stream object
    uint node = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct Session {
    QString handle;
    QString owner;
    QString rdPath, scPath;  // mutter's sessions
    uint devices = 0;
    QString restoreToken;
    uint persistMode = 0;
    bool started = false;
    QString pendingStart;  // request of a Start waiting for its answer or its streams
    QList<Stream> streams;
};

// The (ua{sv}) items of Start's "streams" result.
struct StreamItem {
    uint node;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& arg, const StreamItem& item) {
    arg.beginStructure();
    arg << item.node << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, StreamItem& item) {
    arg.beginStructure();
    arg >> item.node >> item.properties;
    arg.endStructure();
    return arg;
}

}  // namespace

Q_DECLARE_METATYPE(StreamItem)

namespace {

QString SenderPart(const QString& unique) {
    QString s = unique;
    s.remove(0, 1);
    s.replace('.', '_');
    return s;
}

class TestPortal : public QDBusVirtualObject {
    Q_OBJECT
  public:
    TestPortal(QDBusConnection bus, QStringList connectors)
        : bus_(bus), connectors_(std::move(connectors)), watcher_(this) {
        watcher_.setConnection(bus_);
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                [this](const QString& name) {
                    for (const QString& handle : sessions_.keys())
                        if (sessions_[handle].owner == name) CloseSession(handle, false);
                });
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        const QString iface = m.interface();
        const QString member = m.member();
        if (iface == "org.freedesktop.DBus.Properties") return Properties(m);
        if (iface == kControl) return Control(m);
        if (iface == kSessionIface && member == "Close") {
            if (sessions_.contains(m.path()) && sessions_[m.path()].owner == m.service())
                CloseSession(m.path(), true);
            Reply(m, {});
            return true;
        }
        if (iface == kRemoteDesktop || iface == kScreenCast) return Portal(m);
        return false;
    }

  private slots:
    void StreamAdded(const QDBusMessage& m) {
        const uint node = m.arguments().value(0).toUInt();
        for (Session& s : sessions_) {
            for (Stream& st : s.streams)
                if (st.path == m.path()) st.node = node;
            MaybeFinishStart(s);
        }
    }

  private:
    void Reply(const QDBusMessage& m, const QVariantList& args) {
        QDBusMessage r = m.createReply(args);
        bus_.send(r);
    }
    void Fail(const QDBusMessage& m, const QString& why) {
        bus_.send(m.createErrorReply("org.freedesktop.portal.Error.Failed", why));
    }
    void Respond(const QString& request, uint code, const QVariantMap& results) {
        QDBusMessage sig = QDBusMessage::createSignal(request, kRequestIface, "Response");
        sig << code << results;
        bus_.send(sig);
    }
    // The request object of a call: its path is made from the caller's
    // unique name and the handle_token it chose.
    QString RequestPath(const QDBusMessage& m, const QVariantMap& options) {
        const QString token =
            options.value("handle_token", QUuid::createUuid().toString(QUuid::Id128)).toString();
        return kPortalPath + "/request/" + SenderPart(m.service()) + "/" + token;
    }

    QDBusMessage Mutter(const QString& service, const QString& path, const QString& iface,
                        const QString& method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, method);
        call.setArguments(args);
        return bus_.call(call);
    }
    void Forward(const QString& path, const QString& method, const QVariantList& args) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kMutterRd, path, kMutterRd + ".Session", method);
        call.setArguments(args);
        bus_.send(call);
    }

    bool Properties(const QDBusMessage& m) {
        const QString iface = m.arguments().value(0).toString();
        QVariantMap props;
        if (iface == kRemoteDesktop) {
            props["version"] = uint(2);
            props["AvailableDeviceTypes"] = uint(3);
        } else if (iface == kScreenCast) {
            props["version"] = uint(4);
            props["AvailableSourceTypes"] = uint(1);
            props["AvailableCursorModes"] = uint(1);
        }
        if (m.member() == "GetAll") {
            Reply(m, {props});
        } else {
            const QString name = m.arguments().value(1).toString();
            if (!props.contains(name)) {
                Fail(m, "no such property");
            } else {
                Reply(m, {QVariant::fromValue(QDBusVariant(props[name]))});
            }
        }
        return true;
    }

    bool Control(const QDBusMessage& m) {
        const QString member = m.member();
        if (member == "SetAnswer") {
            answer_ = m.arguments().value(0).toString();
            Reply(m, {});
        } else if (member == "Withdraw") {
            // The user takes the permission back: no token opens a session
            // again, and the sessions running end.
            tokens_.clear();
            for (const QString& handle : sessions_.keys()) CloseSession(handle, true);
            Reply(m, {});
        } else if (member == "RejectUnknownTokens") {
            rejectUnknownTokens_ = m.arguments().value(0).toBool();
            Reply(m, {});
        } else if (member == "Asks") {
            Reply(m, {asks_});
        } else {
            return false;
        }
        return true;
    }

    Session* Owned(const QDBusMessage& m, int handleArg = 0) {
        const QString handle = m.arguments().value(handleArg).value<QDBusObjectPath>().path();
        auto it = sessions_.find(handle);
        if (it == sessions_.end() || it->owner != m.service()) return nullptr;
        return &*it;
    }

    bool Portal(const QDBusMessage& m) {
        const QString member = m.member();
        const QVariantList a = m.arguments();
        if (member == "CreateSession") {
            const QVariantMap options = qdbus_cast<QVariantMap>(a.value(0));
            const QString request = RequestPath(m, options);
            Session s;
            s.owner = m.service();
            s.handle = kPortalPath + "/session/" + SenderPart(m.service()) + "/" +
                       options.value("session_handle_token").toString();
            const QDBusMessage rd = Mutter(kMutterRd, "/org/gnome/Mutter/RemoteDesktop", kMutterRd,
                                           "CreateSession", {});
            if (rd.type() != QDBusMessage::ReplyMessage) {
                Fail(m, "mutter: " + rd.errorMessage());
                return true;
            }
            s.rdPath = rd.arguments().value(0).value<QDBusObjectPath>().path();
            const QDBusMessage id = Mutter(kMutterRd, s.rdPath, "org.freedesktop.DBus.Properties",
                                           "Get", {kMutterRd + ".Session", "SessionId"});
            const QString sessionId =
                id.arguments().value(0).value<QDBusVariant>().variant().toString();
            QVariantMap scProps;
            scProps["remote-desktop-session-id"] = sessionId;
            const QDBusMessage sc = Mutter(kMutterSc, "/org/gnome/Mutter/ScreenCast", kMutterSc,
                                           "CreateSession", {scProps});
            if (sc.type() != QDBusMessage::ReplyMessage) {
                Fail(m, "mutter: " + sc.errorMessage());
                return true;
            }
            s.scPath = sc.arguments().value(0).value<QDBusObjectPath>().path();
            sessions_[s.handle] = s;
            watcher_.addWatchedService(s.owner);
            Reply(m, {QVariant::fromValue(QDBusObjectPath(request))});
            QVariantMap results;
            results["session_handle"] = s.handle;
            Respond(request, 0, results);
            return true;
        }
        Session* s = Owned(m);
        if (!s) {
            Fail(m, "no such session");
            return true;
        }
        if (member == "SelectDevices" || member == "SelectSources") {
            const QVariantMap options = qdbus_cast<QVariantMap>(a.value(1));
            const QString request = RequestPath(m, options);
            if (member == "SelectDevices") {
                s->devices = options.value("types", uint(3)).toUInt();
                s->restoreToken = options.value("restore_token").toString();
                s->persistMode = options.value("persist_mode").toUInt();
            }
            Reply(m, {QVariant::fromValue(QDBusObjectPath(request))});
            Respond(request, 0, {});
            return true;
        }
        if (member == "Start") {
            const QVariantMap options = qdbus_cast<QVariantMap>(a.value(2));
            const QString request = RequestPath(m, options);
            Reply(m, {QVariant::fromValue(QDBusObjectPath(request))});
            if (tokens_.remove(s->restoreToken)) {
                Grant(*s, request);
                return true;
            }
            if (rejectUnknownTokens_ && !s->restoreToken.isEmpty()) {
                Respond(request, 2, {});
                CloseSession(s->handle, false);
                return true;
            }
            ++asks_;
            if (answer_ == "grant") {
                Grant(*s, request);
            } else if (answer_ == "refuse") {
                Respond(request, 1, {});
                CloseSession(s->handle, false);
            } else {
                // Nobody answers: the dialog stays until the session is closed.
                s->pendingStart = request;
            }
            return true;
        }
        if (!s->started) {
            Fail(m, "the session is not started");
            return true;
        }
        const bool keyboard = s->devices & 1, pointer = s->devices & 2;
        if (member == "NotifyKeyboardKeycode" && keyboard) {
            Forward(s->rdPath, member, {a.value(2).toUInt(), a.value(3).toUInt() != 0});
        } else if (member == "NotifyKeyboardKeysym" && keyboard) {
            Forward(s->rdPath, member, {a.value(2).toUInt(), a.value(3).toUInt() != 0});
        } else if (member == "NotifyPointerButton" && pointer) {
            Forward(s->rdPath, member, {a.value(2).toInt(), a.value(3).toUInt() != 0});
        } else if (member == "NotifyPointerAxisDiscrete" && pointer) {
            Forward(s->rdPath, member, {a.value(2).toUInt(), a.value(3).toInt()});
        } else if (member == "NotifyPointerAxis" && pointer) {
            const QVariantMap options = qdbus_cast<QVariantMap>(a.value(1));
            const uint flags = options.value("finish").toBool() ? 1u : 0u;
            Forward(s->rdPath, member, {a.value(2).toDouble(), a.value(3).toDouble(), flags | 2u});
        } else if (member == "NotifyPointerMotion" && pointer) {
            Forward(s->rdPath, "NotifyPointerMotionRelative",
                    {a.value(2).toDouble(), a.value(3).toDouble()});
        } else if (member == "NotifyPointerMotionAbsolute" && pointer) {
            const uint node = a.value(2).toUInt();
            QString path;
            for (const Stream& st : s->streams)
                if (st.node == node) path = st.path;
            if (path.isEmpty()) {
                Fail(m, "no such stream");
                return true;
            }
            Forward(s->rdPath, member, {path, a.value(3).toDouble(), a.value(4).toDouble()});
        } else {
            Fail(m, "not allowed in this session");
            return true;
        }
        Reply(m, {});
        return true;
    }

    void Grant(Session& s, const QString& request) {
        for (const QString& connector : connectors_) {
            QVariantMap props;
            props["cursor-mode"] = uint(1);
            const QDBusMessage r = Mutter(kMutterSc, s.scPath, kMutterSc + ".Session",
                                          "RecordMonitor", {connector, props});
            if (r.type() != QDBusMessage::ReplyMessage) {
                std::fprintf(stderr, "test portal: RecordMonitor %s: %s\n", qPrintable(connector),
                             qPrintable(r.errorMessage()));
                Respond(request, 2, {});
                return;
            }
            Stream st;
            st.path = r.arguments().value(0).value<QDBusObjectPath>().path();
            bus_.connect(kMutterSc, st.path, kMutterSc + ".Stream", "PipeWireStreamAdded", this,
                         SLOT(StreamAdded(QDBusMessage)));
            const QDBusMessage p = Mutter(kMutterSc, st.path, "org.freedesktop.DBus.Properties",
                                          "Get", {kMutterSc + ".Stream", "Parameters"});
            const QVariantMap params =
                qdbus_cast<QVariantMap>(p.arguments().value(0).value<QDBusVariant>().variant());
            ReadPair(params.value("position"), &st.x, &st.y);
            ReadPair(params.value("size"), &st.width, &st.height);
            s.streams.push_back(st);
        }
        const QDBusMessage r = Mutter(kMutterRd, s.rdPath, kMutterRd + ".Session", "Start", {});
        if (r.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "test portal: Start: %s\n", qPrintable(r.errorMessage()));
            Respond(request, 2, {});
            return;
        }
        s.pendingStart = request;
        s.started = true;
        MaybeFinishStart(s);
    }

    static void ReadPair(const QVariant& v, int* a, int* b) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentType() != QDBusArgument::StructureType) return;
        arg.beginStructure();
        arg >> *a >> *b;
        arg.endStructure();
    }

    // A started session answers its Start once every stream has its node.
    void MaybeFinishStart(Session& s) {
        if (!s.started || s.pendingStart.isEmpty()) return;
        QList<StreamItem> items;
        for (const Stream& st : s.streams) {
            if (st.node == 0) return;
            QVariantMap props;
            props["position"] = QVariant::fromValue(Pair(st.x, st.y));
            props["size"] = QVariant::fromValue(Pair(st.width, st.height));
            props["source_type"] = uint(1);
            items.push_back({st.node, props});
        }
        QVariantMap results;
        results["devices"] = s.devices;
        results["streams"] = QVariant::fromValue(items);
        if (s.persistMode != 0) {
            const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
            tokens_.insert(token);
            results["restore_token"] = token;
        }
        const QString request = s.pendingStart;
        s.pendingStart.clear();
        Respond(request, 0, results);
    }

    static QDBusArgument Pair(int a, int b) {
        QDBusArgument arg;
        arg.beginStructure();
        arg << a << b;
        arg.endStructure();
        return arg;
    }

    void CloseSession(const QString& handle, bool tellOwner) {
        auto it = sessions_.find(handle);
        if (it == sessions_.end()) return;
        if (!it->pendingStart.isEmpty()) Respond(it->pendingStart, 2, {});
        Mutter(kMutterRd, it->rdPath, kMutterRd + ".Session", "Stop", {});
        if (tellOwner) {
            QDBusMessage sig = QDBusMessage::createSignal(handle, kSessionIface, "Closed");
            sig << QVariantMap();
            bus_.send(sig);
        }
        sessions_.erase(it);
    }

    QDBusConnection bus_;
    QStringList connectors_;
    QDBusServiceWatcher watcher_;
    QMap<QString, Session> sessions_;
    QSet<QString> tokens_;
    QString answer_ = "grant";
    // A portal that fails a start with a token it does not know, instead of
    // showing its dialog.
    bool rejectUnknownTokens_ = false;
    uint asks_ = 0;
};

}  // namespace

// localed's keyboard settings, read-only.
class Localed : public QDBusVirtualObject {
  public:
    Localed(QDBusConnection bus, QString layout) : bus_(bus), layout_(std::move(layout)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        if (m.interface() != "org.freedesktop.DBus.Properties") return false;
        QVariantMap props;
        props["X11Layout"] = layout_;
        props["X11Model"] = QString("pc105");
        props["X11Variant"] = QString();
        props["X11Options"] = QString();
        props["Locale"] = QStringList{"LANG=C.UTF-8"};
        props["VConsoleKeymap"] = layout_;
        props["VConsoleKeymapToggle"] = QString();
        if (m.member() == "GetAll") {
            bus_.send(m.createReply(QVariantList{props}));
        } else if (m.member() == "Get" && props.contains(m.arguments().value(1).toString())) {
            bus_.send(m.createReply(QVariantList{
                QVariant::fromValue(QDBusVariant(props[m.arguments().value(1).toString()]))}));
        } else {
            bus_.send(
                m.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs", "no such property"));
        }
        return true;
    }

  private:
    QDBusConnection bus_;
    QString layout_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: velquin_test_portal CONNECTOR[,CONNECTOR...] LAYOUT READY_FILE\n");
        return 2;
    }
    qDBusRegisterMetaType<StreamItem>();
    qDBusRegisterMetaType<QList<StreamItem>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "test portal: no session bus\n");
        return 1;
    }
    auto portal = std::make_unique<TestPortal>(bus, QString(argv[1]).split(','));
    if (!bus.registerVirtualObject(kPortalPath, portal.get(), QDBusConnection::SubPath)) {
        std::fprintf(stderr, "test portal: cannot register %s\n", qPrintable(kPortalPath));
        return 1;
    }
    if (!bus.registerService("org.freedesktop.portal.Desktop")) {
        std::fprintf(stderr, "test portal: the portal's name is taken\n");
        return 1;
    }
    Localed localed(bus, QString::fromLocal8Bit(argv[2]));
    if (!bus.registerVirtualObject("/org/freedesktop/locale1", &localed) ||
        !bus.registerService("org.freedesktop.locale1")) {
        std::fprintf(stderr, "test portal: cannot stand in for localed\n");
        return 1;
    }
    QFile ready(QString::fromLocal8Bit(argv[3]));
    if (!ready.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "test portal: cannot write %s\n", argv[3]);
        return 1;
    }
    ready.close();
    return app.exec();
}

#include "wayland_test_portal.moc"
