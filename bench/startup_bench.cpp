// Start to mapped main window: orrindel beside a bare Qt Widgets program
// (bare_qt_window, built with the benchmarks), each started ten times in
// turn (twenty when several programs are named on the command line) on an X display of its own (run
// it with tools/bench.sh). The time runs from the process's start to the MapNotify of its first
// top-level window.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/private_home.h"
#include "platform/clock.h"
#include "tests/support/x_map_watch.h"

extern char** environ;

namespace {

constexpr int kStarts = 10;

struct Start {
    double mapMs = -1;  // from the start of the program to its window's map
    double cpuMs = -1;  // CPU time the program had used by then, every thread
};

double CpuMs(pid_t pid) {
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

Start StartToMap(const std::string& program) {
    Start start;
    XMapWatch watch;
    if (!watch.Ok()) return start;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int64_t t0 = MonotonicUs();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return start;
    const int64_t mapped = watch.WaitForMap(pid, Timeout::Long);
    const double cpu = CpuMs(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (mapped >= 0) {
        start.mapMs = double(mapped - t0) / 1000.0;
        start.cpuMs = cpu;
    }
    return start;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void Print(const char* name, const std::vector<Start>& starts) {
    std::vector<double> map, cpu;
    for (const Start& s : starts) {
        map.push_back(s.mapMs);
        cpu.push_back(s.cpuMs);
    }
    std::printf("  %-16s median %6.1f ms, CPU %5.1f ms by then  (", name, Median(map), Median(cpu));
    for (size_t i = 0; i < map.size(); ++i) std::printf(i ? " %.1f" : "%.1f", map[i]);
    std::printf(")\n");
}

double MedianMap(const std::vector<Start>& starts) {
    std::vector<double> map;
    for (const Start& s : starts) map.push_back(s.mapMs);
    return Median(map);
}

}  // namespace

int main(int argc, char** argv) {
    const QString here = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    const std::string bare = (here + "/bare_qt_window").toStdString();
    // The programs measured: orrindel, or those named (another build of it,
    // say, to compare two).
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) programs.push_back(argv[i]);
    if (programs.empty()) programs.push_back((here + "/../bin/orrindel").toStdString());
    const int starts = argc > 2 ? kStarts * 2 : kStarts;

    // A home of its own, as the tests have: the program makes its folders
    // and settings there at its first start.
    QTemporaryDir home;
    const QString root = home.path();
    UsePrivateHome(root);

    // The first start makes the folders and settings.
    for (const std::string& p : programs) StartToMap(p);
    StartToMap(bare);
    std::vector<std::vector<Start>> ours(programs.size());
    std::vector<Start> theirs;
    for (int i = 0; i < starts; ++i) {
        for (size_t p = 0; p < programs.size(); ++p) ours[p].push_back(StartToMap(programs[p]));
        theirs.push_back(StartToMap(bare));
    }
    std::printf("startup_bench: start to mapped window, %d starts each, in turn\n", starts);
    for (size_t p = 0; p < programs.size(); ++p) {
        const std::string name = programs[p].substr(programs[p].rfind('/') + 1);
        Print(name.c_str(), ours[p]);
    }
    Print("bare Qt Widgets", theirs);
    for (size_t p = 0; p < programs.size(); ++p) {
        std::printf("  ratio of medians %.2f\n", MedianMap(ours[p]) / MedianMap(theirs));
    }
    return 0;
}
