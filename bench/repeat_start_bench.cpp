// Start of a command-line repeat and memory by record size, beside cnee
// replaying the same moves in the same run, on an X display of its own (run
// it with tools/bench.sh):
//  - start to first event: from the start of the process to the first
//    pointer motion an XRecord observer sees; orrindel repeating a small
//    record from its command line, cnee --replay of the same moves, and a
//    bare Qt Widgets program's start to its mapped window (what a program
//    with a window cannot beat), each started five times in turn;
//  - memory by record size: each program plays a record of N moves whose
//    second move follows a 20 s gap; 3 s into the gap its resident memory
//    (VmRSS, and its anonymous part RssAnon) is read, against orrindel
//    repeating a record of 3 moves (its idle memory for the same work).
//   repeat_start_bench [MILLIONS...]   (default 1 10)

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/orrindel/orrindel_identity.h"
#include "bench/private_home.h"
#include "engine/record/record_file.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/clock.h"
#include "tests/support/wait.h"
#include "tests/support/x_map_watch.h"
#include "tests/support/x_observer.h"

extern char** environ;

namespace {

constexpr int kStarts = 5;
constexpr uint32_t kGapMs = 20000;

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

void End(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The moves of a record: one at once, the second after the gap, the rest
// close behind it.
RecordEvent MoveOf(uint64_t i, uint64_t n) {
    const uint32_t delay = i == 0 ? kGapMs : (i + 1 < n ? 1 : 0);
    return RecordEvent{Move, int16_t(20 + (i * 137) % 1800), int16_t(20 + (i * 91) % 1000), 0,
                       delay};
}

bool WriteRecord(const QString& path, uint64_t n) {
    EventList events;
    events.Reserve(int(n));
    for (uint64_t i = 0; i < n; ++i) events.Append(MoveOf(i, n));
    return SaveRecordFile(path, QString(), events);
}

// cnee's session file of the same moves, on the XTest pointer. cnee plays
// the gap between its first two events at once, so one move goes first.
bool WriteCneeSession(const QString& path, uint64_t n) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!f) return false;
    std::fputs(
        "events-to-record -1\ndata-to-record -1\nseconds-to-record -1\nall-clients\n"
        "max-threshold 20\nmin-threshold 20\ntot-threshold 40\n"
        "request-range 0-0\nreply-range 0-0\nextension-request-major-range 0-0\n"
        "extension-request-minor-range 0-0\nextension-reply-major-range 0-0\n"
        "extension-reply-minor-range 0-0\ndelivered-event-range 0-0\n"
        "device-event-range 4-6\nerror-range 0-0\n",
        f);
    std::fputs("7,6,10,10,0,0,0,0,4,'Virtual core XTEST pointer'\n", f);
    uint64_t t = 1;
    for (uint64_t i = 0; i < n; ++i) {
        const RecordEvent e = MoveOf(i, n);
        std::fprintf(f, "7,6,%d,%d,0,0,0,%llu,4,'Virtual core XTEST pointer'\n", e.x, e.y,
                     static_cast<unsigned long long>(t));
        t += e.delay;
    }
    return std::fclose(f) == 0;
}

// From the start of the process to the first motion the observer sees; the
// process then ends. -1 when none came.
double StartToFirstMotionMs(XObserver& observer, const std::vector<std::string>& args) {
    observer.Clear();
    const int64_t t0 = NowUs();
    const pid_t pid = Spawn(args);
    if (pid <= 0) return -1;
    int64_t first = -1;
    observer.WaitFor(
        [&](const std::vector<ObservedEvent>& events) {
            for (const ObservedEvent& e : events) {
                if (e.type == ObservedEvent::kMotion) {
                    first = e.receivedUs;
                    return true;
                }
            }
            return false;
        },
        Timeout::Long);
    End(pid);
    return first < 0 ? -1 : double(first - t0) / 1000.0;
}

double StartToMapMs(const std::string& program) {
    XMapWatch watch;
    if (!watch.Ok()) return -1;
    const int64_t t0 = MonotonicUs();
    const pid_t pid = Spawn({program});
    if (pid <= 0) return -1;
    const int64_t mapped = watch.WaitForMap(pid, Timeout::Long);
    End(pid);
    return mapped < 0 ? -1 : double(mapped - t0) / 1000.0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct Memory {
    double rssMb = -1;
    double anonMb = -1;
};

// A /proc/PID/status line's kB as MB.
double StatusMb(pid_t pid, const char* key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ')[0].toDouble() / 1024.0;
    }
    return -1;
}

// Plays until 3 s into the gap after the first move, then reads its memory.
Memory MemoryInTheGap(XObserver& observer, const std::vector<std::string>& args) {
    Memory m;
    observer.Clear();
    const pid_t pid = Spawn(args);
    if (pid <= 0) return m;
    const bool moved = observer.WaitFor(
        [](const std::vector<ObservedEvent>& events) {
            return std::any_of(events.begin(), events.end(), [](const ObservedEvent& e) {
                return e.type == ObservedEvent::kMotion;
            });
        },
        Timeout::Program);
    if (moved) {
        SleepMs(3000);
        // A program that has ended by then has no memory to read.
        if (waitpid(pid, nullptr, WNOHANG) == pid) return m;
        m.rssMb = StatusMb(pid, "VmRSS:");
        m.anonMb = StatusMb(pid, "RssAnon:");
    }
    End(pid);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    SetRecorderIdentity(OrrindelIdentity());
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<double> millions;
    for (int i = 1; i < argc; ++i) millions.push_back(std::atof(argv[i]));
    if (millions.empty()) millions = {1, 10};

    const QString here = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    const std::string orrindel = (here + "/../bin/orrindel").toStdString();
    const std::string bare = (here + "/bare_qt_window").toStdString();
    QTemporaryDir home;
    const QString root = home.path();
    UsePrivateHome(root);
    XObserver observer(100);
    if (!observer.Ok()) {
        std::fprintf(stderr,
                     "repeat_start_bench: needs an X display with RECORD (tools/bench.sh)\n");
        return 1;
    }

    const QString smallRecord = root + "/small.orrk";
    const QString smallSession = root + "/small.xns";
    if (!WriteRecord(smallRecord, 3) || !WriteCneeSession(smallSession, 3)) return 1;
    const std::vector<std::string> ours = {orrindel, smallRecord.toStdString()};
    const std::vector<std::string> cnee = {"cnee", "--replay", "--no-synchronise", "--file",
                                           smallSession.toStdString()};
    // The first start makes the program's folders and settings.
    StartToFirstMotionMs(observer, ours);
    StartToMapMs(bare);
    std::vector<double> oursMs, cneeMs, bareMs;
    for (int i = 0; i < kStarts; ++i) {
        oursMs.push_back(StartToFirstMotionMs(observer, ours));
        cneeMs.push_back(StartToFirstMotionMs(observer, cnee));
        bareMs.push_back(StartToMapMs(bare));
    }
    std::printf("repeat_start_bench\n\nStart to first event, %d starts each, in turn (medians)\n",
                kStarts);
    std::printf("  orrindel RECORD (command line)   %7.1f ms\n", Median(oursMs));
    std::printf("  cnee --replay                    %7.1f ms\n", Median(cneeMs));
    std::printf("  bare Qt Widgets, to mapped window %6.1f ms\n", Median(bareMs));
    std::printf("  orrindel / bare Qt %.2f, orrindel / cnee %.2f\n",
                Median(oursMs) / Median(bareMs), Median(oursMs) / Median(cneeMs));

    std::printf("\nMemory 3 s into a 20 s gap after the first move, by record size (MB)\n");
    const Memory idle = MemoryInTheGap(observer, ours);
    const Memory cneeIdle = MemoryInTheGap(observer, cnee);
    std::printf("  %-12s %-10s %8s %8s %14s\n", "events", "program", "VmRSS", "RssAnon",
                "over its idle");
    std::printf("  %-12d %-10s %8.1f %8.1f %14s\n", 3, "orrindel", idle.rssMb, idle.anonMb, "");
    std::printf("  %-12d %-10s %8.1f %8.1f %14s\n", 3, "cnee", cneeIdle.rssMb, cneeIdle.anonMb, "");
    for (double m : millions) {
        const uint64_t n = uint64_t(m * 1e6);
        const QString record = root + "/big.orrk";
        const QString session = root + "/big.xns";
        if (!WriteRecord(record, n)) {
            std::printf("  cannot write a record of %llu events\n",
                        static_cast<unsigned long long>(n));
            continue;
        }
        const Memory o = MemoryInTheGap(observer, {orrindel, record.toStdString()});
        QFile::remove(record);
        std::printf("  %-12llu %-10s %8.1f %8.1f %+14.1f\n", static_cast<unsigned long long>(n),
                    "orrindel", o.rssMb, o.anonMb, o.rssMb - idle.rssMb);
        if (WriteCneeSession(session, n)) {
            const Memory c = MemoryInTheGap(observer, {"cnee", "--replay", "--no-synchronise",
                                                       "--file", session.toStdString()});
            std::printf("  %-12llu %-10s %8.1f %8.1f %+14.1f\n", static_cast<unsigned long long>(n),
                        "cnee", c.rssMb, c.anonMb, c.rssMb - cneeIdle.rssMb);
        }
        QFile::remove(session);
    }
    return 0;
}
