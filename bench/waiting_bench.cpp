// What waiting costs, on an X display of its own (run it with
// tools/bench.sh, which starts Xvfb and names its process in
// VELQUIN_XSERVER_PID).
//
//  - CPU per second of waiting of the whole program: the real orrindel
//    replays a record of moves one second apart, started by its hotkey with
//    hand-move detection on and off, and from its command line. Its CPU time (every thread, read
//    through the process's CPU clock) and the X server's are taken over the
//    middle of the run, the X server's against an idle stretch of the same
//    length. xdotool doing the same job (one move a second) is measured the
//    same way.
//  - How soon Stop, a pause and the resume act on a player waiting in a long
//    gap, how soon a wake reaches the user-interface thread waiting in its
//    event loop, and how soon a hand move by another client is seen.
//
//  - A 30 s gap: orrindel repeating from its command line a record of a
//    move, a 30 s gap and a move, cnee replaying the same moves and xdotool
//    doing the same (mousemove, sleep 30, mousemove), each measured from 5 s
//    to 25 s after its start: CPU of the whole process (orrindel's
//    held-input watcher included), the X server's above idle, and the
//    wake-ups per second (context switches of all the process's threads).
//
// Gap error and drift are measured by replay_bench.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/orrindel/orrindel_identity.h"
#include "bench/private_home.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "engine/replay/replay.h"
#include "engine/replay/replay_status.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/input_seam.h"
#include "platform/thread_priority.h"
#include "platform/wait.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "tests/support/x_user.h"

extern char** environ;

namespace {

constexpr int kGaps = 16;             // moves one second apart
constexpr double kWindowStartS = 3;   // the run is measured from here ...
constexpr double kWindowEndS = 15.5;  // ... to here after the program starts

// CPU time of a whole process (all its threads), in seconds; -1 when gone.
double ProcessCpuSeconds(pid_t pid) {
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double Seconds() {
    return double(MonotonicUs()) / 1e6;
}

void SleepUntilSecond(double t) {
    SleepUntilUs(int64_t(t * 1e6));
}

// With its standard error out of the way: cnee talks on it.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

struct Share {
    double process = 0;  // CPU seconds per second of the window
    double server = 0;   // the X server's, above its idle rate
    int threads = 0;     // the program's threads at the end of the window
    bool ok = false;
};

int ThreadCount(pid_t pid) {
    return QDir(QStringLiteral("/proc/%1/task").arg(pid))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// Runs the program and measures it (and the X server) over the window. With
// a hotkey the program is started without arguments and the run begins when
// the start-repeating hotkey (Alt + F3) is pressed, a second after the start.
Share MeasureRun(const std::vector<std::string>& args, pid_t server, double serverIdle,
                 bool byHotkey = false) {
    Share share;
    const double start = Seconds();
    pid_t pid = Spawn(args);
    if (pid <= 0) return share;
    if (byHotkey) {
        SleepUntilSecond(start + 1.0);
        XUser user;
        user.Tap(0xffc0 /* F3 */, {0xffe9 /* Alt_L */});
    }
    SleepUntilSecond(start + kWindowStartS);
    const double c0 = ProcessCpuSeconds(pid);
    const double s0 = server > 0 ? ProcessCpuSeconds(server) : 0;
    const double t0 = Seconds();
    SleepUntilSecond(start + kWindowEndS);
    const double c1 = ProcessCpuSeconds(pid);
    const double s1 = server > 0 ? ProcessCpuSeconds(server) : 0;
    const double t1 = Seconds();
    share.threads = ThreadCount(pid);
    if (byHotkey) kill(pid, SIGTERM);  // the window stays after its run
    int status = 0;
    waitpid(pid, &status, 0);
    if (c0 < 0 || c1 < 0) return share;
    share.process = (c1 - c0) / (t1 - t0);
    share.server = (s1 - s0) / (t1 - t0) - serverIdle;
    share.ok = true;
    return share;
}

double IdleServerRate(pid_t server) {
    if (server <= 0) return 0;
    const double s0 = ProcessCpuSeconds(server);
    const double t0 = Seconds();
    SleepUntilSecond(t0 + (kWindowEndS - kWindowStartS));
    return (ProcessCpuSeconds(server) - s0) / (Seconds() - t0);
}

EventList OneSecondGaps(int width, int height) {
    EventList events;
    for (int i = 0; i <= kGaps; ++i) {
        int x = 20 + (i * 137) % (width - 40);
        int y = 20 + (i * 91) % (height - 40);
        events.Append(RecordEvent{Move, int16_t(x), int16_t(y), 0, i < kGaps ? 1000u : 0u});
    }
    return events;
}

// Context switches of all of a process's threads: each is a wake-up.
long long Switches(pid_t pid) {
    long long total = 0;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir + "/" + task + "/status");
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

// The held-input watcher the program started: the newest process of that
// executable named so.
pid_t WatcherOf(const QString& program, pid_t after) {
    pid_t found = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == after) continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "input-watcher")
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() !=
            QFileInfo(program).canonicalFilePath())
            continue;
        if (pid > found) found = pid;  // pids grow between two starts
    }
    return found;
}

struct GapFigures {
    double cpu = -1;    // CPU s/s, the whole process (and its watcher)
    double server = 0;  // the X server's above idle
    double wakes = -1;  // per second
    bool ok = false;
};

GapFigures MeasureGap(const std::vector<std::string>& args, pid_t server, double serverIdle,
                      const QString& watcherOf = QString()) {
    constexpr double kFrom = 5, kTo = 25;
    GapFigures g;
    const double start = Seconds();
    const pid_t pid = Spawn(args);
    if (pid <= 0) return g;
    SleepUntilSecond(start + kFrom);
    const pid_t watcher = watcherOf.isEmpty() ? 0 : WatcherOf(watcherOf, pid);
    auto cpu = [&] {
        return ProcessCpuSeconds(pid) + (watcher > 0 ? ProcessCpuSeconds(watcher) : 0);
    };
    auto wakes = [&] { return Switches(pid) + (watcher > 0 ? Switches(watcher) : 0); };
    const double c0 = cpu(), s0 = server > 0 ? ProcessCpuSeconds(server) : 0, t0 = Seconds();
    const long long w0 = wakes();
    SleepUntilSecond(start + kTo);
    const double c1 = cpu(), s1 = server > 0 ? ProcessCpuSeconds(server) : 0, t1 = Seconds();
    const long long w1 = wakes();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (c0 < 0 || c1 < 0) return g;
    g.cpu = (c1 - c0) / (t1 - t0);
    g.server = (s1 - s0) / (t1 - t0) - serverIdle;
    g.wakes = double(w1 - w0) / (t1 - t0);
    g.ok = true;
    return g;
}

void PrintGap(const char* title, const GapFigures& g, const GapFigures& peer) {
    if (!g.ok) {
        std::printf("  %-34s did not run\n", title);
        return;
    }
    std::printf("  %-34s %.2e CPU s/s (%5.2fx cnee), X server %+.2e CPU s/s, %.2f wake-ups/s\n",
                title, g.cpu, peer.ok && peer.cpu > 0 ? g.cpu / peer.cpu : 0.0, g.server, g.wakes);
}

void PrintShare(const char* title, const Share& s, bool haveServer) {
    if (!s.ok) {
        std::printf("  %-48s did not run\n", title);
        return;
    }
    std::printf("  %-48s %.5f CPU s/s", title, s.process);
    if (haveServer) std::printf(", X server %+.5f CPU s/s", s.server);
    if (s.threads) std::printf(", %d threads", s.threads);
    std::printf("\n");
}

struct Stats {
    double median = 0, p99 = 0, max = 0;
};

Stats Summarise(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    s.max = v.back();
    return s;
}

void PrintStats(const char* title, const std::vector<double>& us) {
    Stats s = Summarise(us);
    std::printf("  %-44s median %.3f ms  p99 %.3f ms  max %.3f ms  (%zu times)\n", title,
                s.median / 1000, s.p99 / 1000, s.max / 1000, us.size());
}

// The status line the pause writes, with the time of every change.
class TimedStatusLine : public StatusLineSeam {
  public:
    QString Text() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    void SetText(const QString& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        changedUs_ = NowUs();
        ++changes_;
    }
    int Changes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return changes_;
    }
    int64_t ChangedUs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return changedUs_;
    }

  private:
    std::mutex mutex_;
    QString text_;
    int64_t changedUs_ = 0;
    int changes_ = 0;
};

template <typename Pred>
bool AwaitCondition(Pred pred) {
    const int64_t until = NowUs() + 5000000;
    while (!pred()) {
        if (NowUs() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

// A player thread waiting in a minute-long gap, scheduled as in a run.
class WaitingPlayer {
  public:
    explicit WaitingPlayer(ReplayContext& ctx) : ctx_(ctx) {
        ctx.flags.Stop = 0;
        ctx.flags.Paused = 0;
        thread_ = std::thread([this, &ctx] {
            MakeThreadTimeCritical();
            PassPlayer(false).PlayPass(ctx);
            endUs_ = NowUs();
        });
    }
    // When the pass ended, after Stop.
    int64_t Stop() {
        ctx_.flags.Stop = 1;
        thread_.join();
        return endUs_;
    }

  private:
    ReplayContext& ctx_;
    std::thread thread_;
    int64_t endUs_ = 0;
};

void MeasureLatencies(int width, int height) {
    constexpr int kTimes = 30;
    TimedStatusLine status;
    ReplayContext ctx;
    ctx.status = &status;
    ctx.pausedText = QStringLiteral("Paused, Press Ctrl + P to Continue");
    ctx.events.Append(RecordEvent{Move, int16_t(width / 2), int16_t(height / 2), 0, 60000});
    ctx.events.Append(RecordEvent{Move, 10, 10, 0, 0});
    ctx.factor = 1.0;
    ctx.replay.RunStartMs = NowMs() - 1000;

    std::vector<double> stop, pause, resume, ui, hand;
    for (int i = 0; i < kTimes; ++i) {
        WaitingPlayer player(ctx);
        SleepMs(20);  // in its wait
        const int before = status.Changes();
        int64_t t0 = NowUs();
        ctx.flags.Paused = 1;
        if (AwaitCondition([&] { return status.Changes() > before; }))
            pause.push_back(double(status.ChangedUs() - t0));
        SleepMs(5);
        t0 = NowUs();
        ctx.flags.Paused = 0;
        if (AwaitCondition([&] { return status.Changes() > before + 1; }))
            resume.push_back(double(status.ChangedUs() - t0));
        SleepMs(5);
        t0 = NowUs();
        stop.push_back(double(player.Stop() - t0));
    }

    // The user-interface thread in the repeat run's progress wait; another
    // thread ends the pass.
    for (int i = 0; i < kTimes; ++i) {
        WakingFlag passRequest{1};
        int64_t t0 = 0;
        std::thread other([&] {
            SleepMs(17);
            t0 = NowUs();
            passRequest = 0;
        });
        while (passRequest) WaitWithEvents(NowUs() + 100000, [&] { return passRequest == 0; });
        const int64_t t1 = NowUs();
        other.join();
        ui.push_back(double(t1 - t0));
    }

    // A hand move by another client, with the pointer watched.
    XUser user;
    ctx.replay.DetectHandMoves = true;
    {
        const HandMoveWatch watch(ctx.replay, true);
        if (!ctx.replay.MotionWatched)
            std::printf("  (no XInput 2: the cursor is read every ms)\n");
        for (int i = 0; i < kTimes && user.Ok(); ++i) {
            WaitingPlayer player(ctx);
            AwaitCondition([&] { return ctx.replay.DetectArmed.load(); });
            SleepMs(5);
            const int count = ctx.replay.HandMoveCount;
            const int64_t t0 = NowUs();
            user.MoveTo(i % 2 ? 100 : width - 100, height / 2);
            if (AwaitCondition([&] { return ctx.replay.HandMoveCount > count; }))
                hand.push_back(double(NowUs() - t0));
            player.Stop();
        }
    }
    ctx.replay.DetectHandMoves = false;

    std::printf("\nHow soon waits act\n");
    PrintStats("Stop ends the player's wait", stop);
    PrintStats("a pause takes hold (status line shows it)", pause);
    PrintStats("the resume (status line back)", resume);
    PrintStats("a wake reaches the UI thread's event loop", ui);
    PrintStats("a hand move is seen (from the move's return)", hand);
}

}  // namespace

int main(int argc, char** argv) {
    InitX11Threads();
    InstallBackend(X11Backend());
    SetRecorderIdentity(OrrindelIdentity());
    QCoreApplication app(argc, argv);
    const QRect screen = Input().Screen().bounds;
    const int width = screen.width();
    const int height = screen.height();
    if (width <= 0) {
        std::fprintf(stderr, "waiting_bench: cannot open the X display (run tools/bench.sh)\n");
        return 1;
    }
    // --record PATH: only writes the record, to look at a run by hand.
    if (argc == 3 && std::string(argv[1]) == "--record") {
        return SaveRecordFile(QString::fromLocal8Bit(argv[2]), QString(),
                              OneSecondGaps(width, height))
                   ? 0
                   : 1;
    }

    // A home of its own for the program, as the tests have.
    QTemporaryDir home;
    const QString root = home.path();
    UsePrivateHome(root);
    QDir().mkpath(root + "/records");
    const QString record = root + "/records/gaps.orrk";
    if (!SaveRecordFile(record, QString(), OneSecondGaps(width, height))) {
        std::fprintf(stderr, "waiting_bench: cannot write %s\n", record.toLocal8Bit().constData());
        return 1;
    }
    const QString settings = ConfigFolder() + "/Velquin/" + Identity().dataFolderName + "/conf.ini";
    QDir().mkpath(QFileInfo(settings).path());

    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + "/../bin/" +
                            Identity().dataFolderName.toLower();
    const char* serverText = std::getenv("VELQUIN_XSERVER_PID");
    const pid_t server = serverText ? pid_t(std::atoi(serverText)) : 0;
    const bool haveServer = server > 0 && ProcessCpuSeconds(server) >= 0;

    std::printf("waiting_bench on a %dx%d display\n", width, height);
    std::printf(
        "\nCPU per second of waiting: a record of %d moves one second apart, measured\n"
        "from %.1f s to %.1f s after the start (whole process, all threads)\n",
        kGaps + 1, kWindowStartS, kWindowEndS);
    const double idle = haveServer ? IdleServerRate(server) : 0;
    if (haveServer) {
        std::printf("  X server idle: %.5f CPU s/s\n", idle);
    } else {
        std::printf("  (the X server is not measured: VELQUIN_XSERVER_PID not set)\n");
    }

    // Interactive runs (the hotkey, the saved options: replay not optimised,
    // so hand-move detection is on unless MoveNoStop), and a command-line run,
    // which takes the window's initial options: optimised, no detection.
    auto writeSettings = [&](const char* option) {
        QFile f(settings);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write("[Option]\r\nRecordDirectory=" + QFileInfo(record).path().toUtf8() + "\r\n" +
                option + "[OrrindelOpt]\r\nOptimizeSpeed=0\r\n");
    };
    const std::vector<std::string> interactive = {program.toStdString()};
    writeSettings("");
    PrintShare("orrindel, hand-move detection on", MeasureRun(interactive, server, idle, true),
               haveServer);
    writeSettings("MoveNoStop=1\r\n");
    PrintShare("orrindel, hand-move detection off", MeasureRun(interactive, server, idle, true),
               haveServer);
    writeSettings("NoProgWnd=1\r\n");
    PrintShare("orrindel, detection on, no progress window",
               MeasureRun(interactive, server, idle, true), haveServer);
    QFile::remove(settings);
    const std::vector<std::string> run = {program.toStdString(), record.toStdString()};
    PrintShare("orrindel from its command line (optimised)", MeasureRun(run, server, idle),
               haveServer);

    std::vector<std::string> xdotool = {"xdotool"};
    const EventList gaps = OneSecondGaps(width, height);
    for (int i = 0; i < gaps.Count(); ++i) {
        const RecordEvent& e = gaps[i];
        xdotool.insert(xdotool.end(), {"mousemove", std::to_string(e.x), std::to_string(e.y)});
        if (e.delay) xdotool.insert(xdotool.end(), {"sleep", "1"});
    }
    PrintShare("xdotool, the same moves", MeasureRun(xdotool, server, idle), haveServer);

    // A 30 s gap, each program in turn, the X server's idle rate again just
    // before (the two may differ on a busy machine).
    {
        EventList gap;
        gap.Append(RecordEvent{Move, 100, 100, 0, 30000});
        gap.Append(RecordEvent{Move, 300, 300, 0, 0});
        const QString gapRecord = root + "/records/gap30.orrk";
        const QString session = root + "/gap30.xns";
        QFile xns(session);
        if (SaveRecordFile(gapRecord, QString(), gap) && xns.open(QIODevice::WriteOnly)) {
            // cnee plays the gap between its first two events at once: one
            // move goes first.
            xns.write(
                "events-to-record -1\ndata-to-record -1\nseconds-to-record -1\nall-clients\n"
                "max-threshold 20\nmin-threshold 20\ntot-threshold 40\n"
                "request-range 0-0\nreply-range 0-0\nextension-request-major-range 0-0\n"
                "extension-request-minor-range 0-0\nextension-reply-major-range 0-0\n"
                "extension-reply-minor-range 0-0\ndelivered-event-range 0-0\n"
                "device-event-range 4-6\nerror-range 0-0\n"
                "7,6,10,10,0,0,0,0,4,'Virtual core XTEST pointer'\n"
                "7,6,100,100,0,0,0,1,4,'Virtual core XTEST pointer'\n"
                "7,6,300,300,0,0,0,30001,4,'Virtual core XTEST pointer'\n");
            xns.close();
            std::printf(
                "\nA 30 s gap, from 5 s to 25 s after the start (whole process; orrindel's "
                "held-input watcher included)\n");
            const double gapIdle = haveServer ? IdleServerRate(server) : 0;
            const GapFigures cnee = MeasureGap(
                {"cnee", "--replay", "--no-synchronise", "--file", session.toStdString()}, server,
                gapIdle);
            const GapFigures ours = MeasureGap({program.toStdString(), gapRecord.toStdString()},
                                               server, gapIdle, program);
            const GapFigures xdo = MeasureGap(
                {"xdotool", "mousemove", "100", "100", "sleep", "30", "mousemove", "300", "300"},
                server, gapIdle);
            PrintGap("orrindel from its command line", ours, cnee);
            PrintGap("cnee --replay", cnee, cnee);
            PrintGap("xdotool", xdo, cnee);
            if (ours.ok && cnee.ok)
                std::printf("  X server share: orrindel %+.2e, cnee %+.2e CPU s/s\n", ours.server,
                            cnee.server);
        }
    }

    MeasureLatencies(width, height);
    return 0;
}
