#include "platform/wayland/kwin_cursor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kInterface = QStringLiteral("org.velquin.Cursor");

// What a script called back with, for the read waiting on it.
struct Answer {
    std::mutex mutex;
    std::condition_variable came;
    QString token;
    QPoint at;
    bool given = false;
};

// The object the script calls. It lives on a thread of its own that only
// serves it, so a read may wait on any thread, the user-interface one too,
// without the bus waiting for that thread.
class Receiver final : public QDBusVirtualObject {
  public:
    explicit Receiver(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface || message.arguments().size() != 3) return false;
        const QVariantList args = message.arguments();
        {
            std::lock_guard<std::mutex> lock(answer_->mutex);
            if (args[0].toString() == answer_->token) {
                answer_->at = QPoint(qRound(args[1].toDouble()), qRound(args[2].toDouble()));
                answer_->given = true;
            }
        }
        answer_->came.notify_all();
        connection.send(message.createReply());
        return true;
    }

  private:
    std::shared_ptr<Answer> answer_;  // also the read's, which may end first
};

QThread* ServingThread() {
    static QThread* thread = [] {
        auto* t = new QThread;  // serves to the process's end
        t->setObjectName(QStringLiteral("KWinCursor"));
        t->start();
        return t;
    }();
    return thread;
}

QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(kKWin, path, interface, method);
    m.setArguments(args);
    return m;
}

}  // namespace

bool KWinCursor::Offered(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kKWin);
}

bool KWinCursor::Read(QPoint* at, int timeoutMs, std::optional<QDBusConnection> given) {
    QDBusConnection bus = given ? *given : QDBusConnection::sessionBus();
    if (!Offered(bus)) return false;
    static std::atomic<int> serial{0};
    const int n = ++serial;
    const QString token = QStringLiteral("%1-%2").arg(getpid()).arg(n);
    const QString path = QStringLiteral("/org/velquin/cursor%1").arg(n);

    auto shared = std::make_shared<Answer>();
    Answer& answer = *shared;
    answer.token = token;
    auto* receiver = new Receiver(shared);
    receiver->moveToThread(ServingThread());
    const bool registered = bus.registerVirtualObject(path, receiver);

    // The script's file, private to the user; KWin reads it as the user.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) folder = QDir::tempPath();
    QTemporaryFile file(folder + QStringLiteral("/velquin-cursor-XXXXXX.js"));
    const QString plugin = QStringLiteral("velquin-cursor-") + token;
    bool read = false;
    if (registered && file.open()) {
        // The bus name and token are ours: digits, dots, a colon and a dash.
        file.write(QStringLiteral("callDBus(\"%1\", \"%2\", \"%3\", \"At\", \"%4\", "
                                  "workspace.cursorPos.x, workspace.cursorPos.y);\n")
                       .arg(bus.baseService(), path, kInterface, token)
                       .toUtf8());
        file.flush();
        const QDBusReply<int> id =
            bus.call(Call(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                          QStringLiteral("loadScript"), {file.fileName(), plugin}),
                     QDBus::Block, timeoutMs);
        if (id.isValid() && id.value() >= 0) {
            // The script's object: /N on KWin 5, /Scripting/ScriptN on KWin 6.
            for (const QString& object : {QStringLiteral("/%1").arg(id.value()),
                                          QStringLiteral("/Scripting/Script%1").arg(id.value())}) {
                const QDBusMessage ran = bus.call(
                    Call(object, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"), {}),
                    QDBus::Block, timeoutMs);
                if (ran.type() != QDBusMessage::ErrorMessage) break;
            }
            std::unique_lock<std::mutex> lock(answer.mutex);
            read = answer.came.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [&] { return answer.given; });
            if (read) *at = answer.at;
        }
        bus.call(Call(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                      QStringLiteral("unloadScript"), {plugin}),
                 QDBus::Block, timeoutMs);
    }
    if (registered) bus.unregisterObject(path);
    // Gone on its own thread, after any call still being handled there.
    QMetaObject::invokeMethod(
        receiver, [receiver] { delete receiver; }, Qt::QueuedConnection);
    return read;
}
