// Key-press timing through the real X11 layer, on an X display of its own
// (run it with tools/bench.sh keypress_bench, which starts Xvfb).
//
// Measures by the X server's own time stamps, as an XRecord observer sees
// the key events reach the display:
//  - the period of the fixed-delay presses at 10, 70 and 1000 ms, beside
//    `xdotool key --repeat N --delay D` doing the same job in the same run;
//  - the rate of the key-down stream while a key is held, beside xdotool at
//    its shortest delay;
//  - the processor time of the run's thread per second of a 1000 ms run, and
//    of the whole sapphel process (when it is built) over such a run.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/keysym.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/keypress/key_press.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/wait.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_input.h"
#include "tests/support/forwarding_seam.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"

extern char** environ;

namespace {

// Forwards to the real seam and counts the key-downs sent.
class CountingSeam : public ForwardingSeam {
  public:
    using ForwardingSeam::ForwardingSeam;
    void SendKey(unsigned vk, bool down) override {
        if (down) ++downs;
        ForwardingSeam::SendKey(vk, down);
    }
    int downs = 0;
};

struct Periods {
    size_t presses = 0;
    double mean = 0, median = 0, p99Err = 0, maxErr = 0;
};

// Periods between the presses of one keycode, by the server's time stamps.
Periods Measure(const std::vector<ObservedEvent>& events, unsigned keycode, double wantMs) {
    std::vector<uint32_t> times;
    for (const ObservedEvent& e : events) {
        if (e.type == ObservedEvent::kKeyPress && e.detail == keycode)
            times.push_back(e.eventTimeMs);
    }
    Periods p;
    p.presses = times.size();
    if (times.size() < 2) return p;
    std::vector<double> gaps, errs;
    for (size_t i = 1; i < times.size(); ++i) {
        gaps.push_back(double(times[i] - times[i - 1]));
        errs.push_back(std::fabs(gaps.back() - wantMs));
    }
    p.mean = double(times.back() - times.front()) / double(gaps.size());
    std::sort(gaps.begin(), gaps.end());
    std::sort(errs.begin(), errs.end());
    p.median = gaps[gaps.size() / 2];
    p.p99Err = errs[std::min(errs.size() - 1, size_t(std::ceil(0.99 * double(errs.size()))) - 1)];
    p.maxErr = errs.back();
    return p;
}

void Print(const char* who, const Periods& p, double wantMs) {
    std::printf(
        "  %-9s %4zu presses  period mean %8.3f ms (%+.3f)  median %6.0f  |error| p99 %5.0f  max "
        "%5.0f ms\n",
        who, p.presses, p.mean, p.mean - wantMs, p.median, p.p99Err, p.maxErr);
}

// Runs the engine on this thread for about durationMs; the run's thread CPU
// time in microseconds.
int64_t RunEngine(const KeyPressParams& params, int durationMs) {
    WakingFlag stop{0};
    QTimer::singleShot(durationMs, Qt::PreciseTimer, [&] { stop = 1; });
    const int64_t cpu0 = ThreadCpuUs();
    RunKeyPressLoop(params, stop);
    return ThreadCpuUs() - cpu0;
}

// xdotool key --repeat N --delay D a; the CPU seconds it used, from the
// kernel's account of the finished process (-1: it did not run).
double RunXdotool(int repeat, int delayMs) {
    const std::string n = std::to_string(repeat), d = std::to_string(delayMs);
    const char* argv[] = {"xdotool", "key",     "--repeat", n.c_str(),
                          "--delay", d.c_str(), "a",        nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time a process has used, in seconds: the sum over its threads of
// the scheduler's own accounting (nanoseconds), not the 10 ms ticks of
// /proc/<pid>/stat.
double ProcessCpuSeconds(qint64 pid) {
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        total += double(f.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return total;
}

// The real program, started in a home of its own with a run of "A" every
// delayMs saved, started with Ctrl+F1 and measured for seconds. Returns its
// CPU seconds per second (-1: not measured).
double MeasureProgram(XUser& user, XObserver& observer, unsigned keycode, int seconds,
                      int delayMs) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/sapphel");
    if (!QFile::exists(program)) {
        std::printf("\n(sapphel is not built: no whole-process figure)\n");
        return -1;
    }
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.config/Velquin/Sapphel");
    QDir().mkpath(folder);
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile conf(folder + QStringLiteral("/conf.ini"));
    if (!conf.open(QIODevice::WriteOnly)) return -1;
    conf.write("[Option]\r\nKey=A\r\nPress=Delay\r\nInterval=" + QByteArray::number(delayMs) +
               "\r\nTimeUnit=ms\r\n");
    conf.close();
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    proc.setProcessEnvironment(env);
    proc.start(program, {});
    if (!proc.waitForStarted(5000)) return -1;
    SleepMs(1500);  // window up, hotkeys grabbed
    observer.Clear();
    user.Tap(XK_F1, {XK_Control_L});
    observer.WaitFor(
        [&](const std::vector<ObservedEvent>& ev) {
            return std::any_of(ev.begin(), ev.end(), [&](const ObservedEvent& e) {
                return e.type == ObservedEvent::kKeyPress && e.detail == keycode;
            });
        },
        Timeout::Normal);
    const double cpu0 = ProcessCpuSeconds(proc.processId());
    const int64_t t0 = NowUs();
    SleepMs(unsigned(seconds) * 1000);
    const double cpu = ProcessCpuSeconds(proc.processId()) - cpu0;
    const double wall = double(NowUs() - t0) / 1e6;
    user.Tap(XK_F2, {XK_Control_L});
    observer.WaitQuiet(200, Timeout::Short);
    const Periods p = Measure(observer.Events(), keycode, delayMs);
    std::printf(
        "\nThe sapphel process over %.1f s of a %d ms run (started and stopped by its hotkeys)\n",
        wall, delayMs);
    std::printf("  whole process: %.4f CPU seconds per second (%.1f ms in %.1f s)\n", cpu / wall,
                cpu * 1000, wall);
    Print("sapphel", p, delayMs);
    proc.terminate();
    proc.waitForFinished(5000);
    return cpu / wall;
}

}  // namespace

int main(int argc, char** argv) {
    InitX11Threads();
    InstallBackend(X11Backend());
    QCoreApplication app(argc, argv);
    XUser user;
    XObserver observer;
    if (!user.Ok() || !observer.Ok()) {
        std::fprintf(
            stderr,
            "keypress_bench: needs an X display with XTEST and RECORD (run tools/bench.sh)\n");
        return 1;
    }
    const bool haveXdotool = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    const unsigned keyA = user.KeycodeOf(XK_a);
    std::printf("keypress_bench: periods by the X server's time stamps (1 ms resolution)%s\n",
                haveXdotool ? "" : "; xdotool not found, its figures are left out");

    KeyPressParams params;
    params.key = 0x41;
    params.hold = false;
    struct Case {
        int delayMs;
        int presses;
    };
    for (const Case& c : {Case{10, 300}, Case{70, 60}, Case{1000, 8}}) {
        std::printf("\nFixed delay of %d ms\n", c.delayMs);
        params.delayMs = uint64_t(c.delayMs);
        observer.WaitQuiet(50, Timeout::Glance);
        observer.Clear();
        const int durationMs = c.delayMs * (c.presses - 1) + c.delayMs / 2;
        const int64_t cpuUs = RunEngine(params, durationMs);
        observer.WaitQuiet(100, Timeout::Short);
        Print("engine", Measure(observer.Events(), keyA, c.delayMs), c.delayMs);
        std::printf("  %-9s run thread CPU %.3f ms per second\n", "",
                    double(cpuUs) / 1000.0 / (durationMs / 1000.0));
        if (haveXdotool) {
            observer.Clear();
            const int64_t t0 = NowUs();
            const double cpu = RunXdotool(c.presses, c.delayMs);
            const double wall = double(NowUs() - t0) / 1e6;
            observer.WaitQuiet(100, Timeout::Short);
            Print("xdotool", Measure(observer.Events(), keyA, c.delayMs), c.delayMs);
            std::printf("  %-9s whole process CPU %.3f ms per second\n", "", cpu * 1000 / wall);
        }
    }

    std::printf("\nHolding the key for 2 s (one key-down per ms)\n");
    params.hold = true;
    observer.WaitQuiet(50, Timeout::Glance);
    observer.Clear();
    // The backend's own seam: Input() would hand each press back to this one.
    CountingSeam counting(CreateX11InputSeam());
    SetInput(&counting);
    const int64_t cpuUs = RunEngine(params, 2000);
    SetInput(nullptr);
    observer.WaitQuiet(100, Timeout::Short);
    Periods hold = Measure(observer.Events(), keyA, 1);
    std::printf(
        "  engine    %d key-downs sent (%.0f per second), run thread CPU %.1f ms per second\n",
        counting.downs, counting.downs / 2.0, double(cpuUs) / 1000.0 / 2.0);
    std::printf(
        "  display   %zu key presses of the held key seen: the first, then the server's own\n"
        "            key repeat (a press of a key already down is not passed on)\n",
        hold.presses);
    Print("engine", hold, 1);
    if (haveXdotool) {
        observer.Clear();
        RunXdotool(2000, 1);
        observer.WaitQuiet(100, Timeout::Short);
        Periods x = Measure(observer.Events(), keyA, 1);
        std::printf("  xdotool   %zu presses with --delay 1, %.0f per second\n", x.presses,
                    1000.0 / x.mean);
        Print("xdotool", x, 1);
    }
    const double at10 = MeasureProgram(user, observer, keyA, 10, 10);
    if (haveXdotool && at10 > 0) {
        observer.Clear();
        const int64_t t0 = NowUs();
        const double cpu = RunXdotool(1000, 10);
        const double wall = double(NowUs() - t0) / 1e6;
        std::printf("  xdotool, the same presses: %.4f CPU seconds per second (sapphel %.2fx)\n",
                    cpu / wall, at10 / (cpu / wall));
    }
    MeasureProgram(user, observer, keyA, 20, 1000);
    return 0;
}
