// The update check against hostile servers on 127.0.0.1 (needs a display):
//   update_check_bench [SECONDS]   (default 60)
//  - a server sending headers without end: when the dialog gives its
//    message, which message, and the peak resident memory of this process
//    (VmHWM) over SECONDS with the dialog open;
//  - a server sending a chunked body without end (1 GB and more): the same;
//  - a server sending one byte every 50 ms: how long closing the dialog
//    takes while the check waits, destruction included.
// The servers run in a child process, so their buffers are not counted.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/process_memory.h"
#include "ui/update_dlg.h"
#include "ui/version_reply.h"

namespace {

enum Kind { kHeaders = 0, kBody = 1, kTrickle = 2 };

bool WriteAll(int fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        const ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

// Serves every connection the way kind says until the client goes; never
// returns.
[[noreturn]] void Serve(int listener, Kind kind) {
    const std::string pad = "X-Pad: " + std::string(1000, 'a') + "\r\n";
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'b') + "\r\n";
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        char buf[4096];
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, size_t(n));
        }
        bool ok =
            WriteAll(fd, kind == kBody ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                       : "HTTP/1.1 200 OK\r\n");
        while (ok) {
            if (kind == kHeaders) ok = WriteAll(fd, pad);
            if (kind == kBody) ok = WriteAll(fd, chunk);
            if (kind == kTrickle) {
                ok = WriteAll(fd, "a");
                usleep(50000);
            }
        }
        close(fd);
    }
}

struct Server {
    pid_t pid = -1;
    int port = 0;
};

Server StartServer(Kind kind) {
    Server s;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return s;
    s.port = ntohs(addr.sin_port);
    s.pid = fork();
    if (s.pid == 0) Serve(fd, kind);
    close(fd);
    return s;
}

void StopServer(const Server& s) {
    if (s.pid <= 0) return;
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
}

QString Site(const Server& s) {
    return QString("http://127.0.0.1:%1").arg(s.port);
}

void Hostile(const char* name, Kind kind, int seconds) {
    const Server server = StartServer(kind);
    ResetPeak();
    const long long before = StatusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    auto dlg = std::make_unique<CUpdateDlg>("Orrindel", QString(), Site(server));
    dlg->show();
    qint64 settledMs = -1;
    while (t.elapsed() < seconds * 1000LL) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (settledMs < 0 && dlg->Outcome() != UpdateOutcome::Waiting) settledMs = t.elapsed();
    }
    std::printf(
        "%s: message after %lld ms: \"%s\"; resident %lld kB at the start, peak %lld kB "
        "over %d s\n",
        name, settledMs, qPrintable(dlg->Message()->text()), before, StatusKb("VmHWM:"), seconds);
    QElapsedTimer close;
    close.start();
    dlg->CancelButton()->click();
    dlg.reset();
    std::printf("%s: the dialog closed in %.2f ms\n", name, double(close.nsecsElapsed()) / 1e6);
    StopServer(server);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    QApplication app(argc, argv);
    SetUpdateModuleFolder(QStringLiteral(VELQUIN_PROGRAM_DIR));
    Hostile("endless headers", kHeaders, seconds);
    Hostile("endless chunked body", kBody, seconds);

    // Closed while the check waits on a server that trickles.
    const Server trickle = StartServer(kTrickle);
    auto dlg = std::make_unique<CUpdateDlg>("Orrindel", QString(), Site(trickle));
    dlg->show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool waiting = dlg->Outcome() == UpdateOutcome::Waiting;
    QElapsedTimer close;
    close.start();
    dlg->CancelButton()->click();
    dlg.reset();
    std::printf("trickle: the dialog (%s) closed in %.2f ms\n", waiting ? "waiting" : "settled",
                double(close.nsecsElapsed()) / 1e6);
    StopServer(trickle);
    return 0;
}
