#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/single_instance.h"
#include "tests/support/wait.h"

namespace {

class RuntimeDirGuard {
  public:
    RuntimeDirGuard()
        : saved_(qgetenv("XDG_RUNTIME_DIR")), set_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {}
    ~RuntimeDirGuard() {
        if (set_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

  private:
    QByteArray saved_;
    bool set_;
};

QString MakeDir(const QString& path, mode_t mode) {
    QDir().mkpath(path);
    chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

}  // namespace

// The lock and the socket live where every start of the user finds them,
// whatever XDG_RUNTIME_DIR says: the user's private /run/user/<uid>, else a
// private folder in /tmp made for it. Anything else in that place (another
// user's folder, a file, a link, a folder open to others) fails the claim
// with a message instead of being used.
TEST(SingleInstance, RuntimeFolderIsTheUsersOwnWhateverTheEnvironment) {
    RuntimeDirGuard guard;
    QTemporaryDir dir;
    const QString runUser = MakeDir(dir.path() + "/run/user", 0755);
    const QString tmp = MakeDir(dir.path() + "/tmp", 01777);
    const QString own = QString("%1/%2").arg(runUser).arg(geteuid());
    const QString made = QString("%1/velquin-%2").arg(tmp).arg(geteuid());
    QString error;

    for (const char* xdg : {"", "/elsewhere"}) {
        qputenv("XDG_RUNTIME_DIR", xdg);
        EXPECT_EQ(SingleInstance::RuntimeFolder(&error, runUser, tmp), made);
        EXPECT_EQ(ModeOf(made), 0700u);
    }
    MakeDir(own, 0700);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::RuntimeFolder(&error, runUser, tmp), own);
    chmod(QFile::encodeName(own).constData(), 0755);
    EXPECT_EQ(SingleInstance::RuntimeFolder(&error, runUser, tmp), made);

    const QString elsewhere = MakeDir(dir.path() + "/elsewhere", 0700);
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* why;
    };
    const Case planted[] = {
        {"another user's folder",
         [&] {
             MakeDir(made, 0700);
             ASSERT_EQ(chown(QFile::encodeName(made).constData(), 65534, 65534), 0);
         },
         "it belongs to another user"},
        {"a file", [&] { QFile(made).open(QIODevice::WriteOnly); }, "it is not a folder"},
        {"a link",
         [&] {
             ASSERT_EQ(symlink(QFile::encodeName(elsewhere).constData(),
                               QFile::encodeName(made).constData()),
                       0);
         },
         "it is a symbolic link"},
        {"open to others", [&] { MakeDir(made, 0777); }, "others may use it"},
    };
    for (const Case& c : planted) {
        SCOPED_TRACE(c.name);
        QDir(made).removeRecursively();
        QFile::remove(made);
        c.plant();
        if (geteuid() != 0 && std::string(c.name) == "another user's folder") continue;
        error.clear();
        EXPECT_EQ(SingleInstance::RuntimeFolder(&error, runUser, tmp), QString());
        EXPECT_EQ(error, QString("The folder %1 is not safe to use: %2.").arg(made, c.why));
    }
    QDir(made).removeRecursively();
    QFile::remove(made);

    // A lock file that is not a plain file of the user's fails the claim.
    const QString run = MakeDir(dir.path() + "/lockrun", 0700);
    SingleInstance probe("Test_Mutex", "Test_Window", nullptr, run);
    ASSERT_TRUE(QDir().mkpath(probe.lockPath()));
    EXPECT_EQ(probe.ClaimInstance(), SingleInstance::Claim::Failed);
    EXPECT_TRUE(probe.FailureText().startsWith("The lock file " + probe.lockPath()))
        << probe.FailureText().toStdString();
}

// One copy per display: the number decides, not how $DISPLAY writes it.
TEST(SingleInstance, DisplayKeyNamesTheServer) {
    const std::pair<const char*, const char*> cases[] = {
        {":0", "0"},  {":0.1", "0"},    {"unix:3", "3"}, {"host:2.0", "host_2"},
        {"", "none"}, {"unix/:7", "7"},
    };
    for (const auto& [display, key] : cases)
        EXPECT_EQ(SingleInstance::DisplayKey(display), key) << display;
}

// One copy per desktop session: the X display where there is one, else the
// Wayland compositor's socket, wherever its name is written from.
TEST(SingleInstance, SessionKeyNamesTheDisplayElseTheCompositor) {
    const QString sway = SingleInstance::SessionKey("", "wayland-1", "/run/user/1000");
    EXPECT_TRUE(sway.startsWith("wayland_")) << sway.toStdString();
    EXPECT_EQ(SingleInstance::SessionKey("", "/run/user/1000/wayland-1", "/elsewhere"), sway);
    // The same name in another runtime folder is another compositor.
    EXPECT_NE(SingleInstance::SessionKey("", "wayland-1", "/run/user/1001"), sway);
    EXPECT_NE(SingleInstance::SessionKey("", "wayland-2", "/run/user/1000"), sway);
    // A desktop's Xwayland makes both backends' copies one copy.
    EXPECT_EQ(SingleInstance::SessionKey(":0", "wayland-1", "/run/user/1000"), "0");
    EXPECT_EQ(SingleInstance::SessionKey("", "", "/run/user/1000"), "none");
}

// The first claim holds the lock; later claims of the same names, even in
// the same process, are second copies until the holder goes; other names
// are independent. A second copy's request reaches the first, and anything
// else on the socket is ignored.
TEST(SingleInstance, FirstHoldsLockAndHearsSecond) {
    QTemporaryDir dir;
    const QString run = MakeDir(dir.path() + "/run", 0700);

    SingleInstance first("Test_Mutex", "Test_Window", nullptr, run);
    ASSERT_EQ(first.ClaimInstance(), SingleInstance::Claim::First);
    EXPECT_EQ(first.ClaimInstance(), SingleInstance::Claim::First);  // holding already
    QSignalSpy requests(&first, &SingleInstance::activationRequested);

    {
        SingleInstance other("Other_Mutex", "Other_Window", nullptr, run);
        EXPECT_EQ(other.ClaimInstance(), SingleInstance::Claim::First);
    }

    SingleInstance second("Test_Mutex", "Test_Window", nullptr, run);
    EXPECT_EQ(second.ClaimInstance(), SingleInstance::Claim::Second);

    QLocalSocket stranger;
    stranger.connectToServer(first.serverPath());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write("hello\n");
    stranger.waitForBytesWritten(5000);

    EXPECT_TRUE(second.AskFirstToActivate());
    EXPECT_TRUE(requests.wait(5000));
    requests.wait(200);  // the stranger's line, if it were taken, would land here
    EXPECT_EQ(requests.count(), 1);
}

// Copies of every build understand each other: a request as Qt's local
// socket sends it reaches this copy, and this copy's request reaches a first
// copy that reads it with Qt's local server.
TEST(SingleInstance, SpeaksWithQtLocalSockets) {
    QTemporaryDir dir;
    const QString run = MakeDir(dir.path() + "/run", 0700);
    {
        SingleInstance first("Test_Mutex", "Test_Window", nullptr, run);
        ASSERT_EQ(first.ClaimInstance(), SingleInstance::Claim::First);
        QSignalSpy requests(&first, &SingleInstance::activationRequested);
        QLocalSocket second;
        second.connectToServer(first.serverPath());
        ASSERT_TRUE(second.waitForConnected(5000));
        second.write("activate\n");
        ASSERT_TRUE(second.waitForBytesWritten(5000));
        second.disconnectFromServer();
        EXPECT_TRUE(requests.wait(5000));
        EXPECT_EQ(requests.count(), 1);
    }

    SingleInstance second("Other_Mutex", "Other_Window", nullptr, run);
    QLocalServer first;
    QLocalServer::removeServer(second.serverPath());
    ASSERT_TRUE(first.listen(second.serverPath()));
    EXPECT_TRUE(second.AskFirstToActivate(5000));
    ASSERT_TRUE(first.waitForNewConnection(5000));
    QLocalSocket* peer = first.nextPendingConnection();
    ASSERT_TRUE(peer);
    QByteArray line;
    WaitUntil(
        [&] {
            peer->waitForReadyRead(20);
            line += peer->readAll();
            return line.contains('\n');
        },
        Timeout::Normal);
    EXPECT_EQ(line, "activate\n");
}

// With no copy listening the request is not delivered, and nothing waits long.
TEST(SingleInstance, RequestWithoutFirstCopyFails) {
    QTemporaryDir dir;
    const QString run = MakeDir(dir.path() + "/run", 0700);
    SingleInstance lonely("Test_Mutex", "Test_Window", nullptr, run);
    EXPECT_FALSE(lonely.AskFirstToActivate(1000));
}

namespace {

const char kHolderEnv[] = "VELQUIN_HOLD_CONNECTIONS_TO";

int OpenFds() {
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

}  // namespace

// Run as a child by the test below: opens many connections to the socket
// and holds them until its input closes.
TEST(SingleInstance, HoldsConnections) {
    const QByteArray path = qgetenv(kHolderEnv);
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of KeepsListening...";
    std::vector<int> held;
    for (int i = 0; i < 200; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            held.push_back(fd);
    }
    std::printf("held %zu\n", held.size());
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

// Out of file descriptors, the first copy cannot take the connections that
// come in: it keeps its socket and goes on listening, and once descriptors
// are free again the next request reaches it.
TEST(SingleInstance, KeepsListeningWhenAcceptFails) {
    // UndefinedBehaviorSanitizer checks each member call with a pipe of its
    // own, which it cannot make when no descriptor is left.
    if (dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss"))
        GTEST_SKIP() << "the sanitizer's checks need file descriptors of their own";
    QTemporaryDir dir;
    const QString run = MakeDir(dir.path() + "/run", 0700);
    SingleInstance first("Test_Mutex", "Test_Window", nullptr, run);
    ASSERT_EQ(first.ClaimInstance(), SingleInstance::Claim::First);
    QSignalSpy requests(&first, &SingleInstance::activationRequested);

    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHolderEnv, first.serverPath());
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=SingleInstance.HoldsConnections"});
    ASSERT_TRUE(holder.waitForStarted(5000));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(OpenFds() + 8);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    QByteArray out;
    WaitUntil(
        [&] {
            holder.waitForReadyRead(20);
            out += holder.readAllStandardOutput();
            return out.contains("held ");
        },
        Timeout::Normal);
    // Accepts fail meanwhile; the socket stays.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(QFileInfo(first.serverPath()).exists());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    const qsizetype at = out.indexOf("held ");
    ASSERT_GE(at, 0) << out.toStdString();
    EXPECT_GT(out.mid(at + 5).split('\n')[0].toInt(), 20);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(5000));
    SingleInstance second("Test_Mutex", "Test_Window", nullptr, run);
    EXPECT_EQ(second.ClaimInstance(), SingleInstance::Claim::Second);
    EXPECT_TRUE(second.AskFirstToActivate());
    EXPECT_TRUE(requests.wait(5000));
    EXPECT_EQ(requests.count(), 1);
}
