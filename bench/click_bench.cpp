// Click timing of the real Fennick through the X11 layer, next to xdotool
// doing the same job in the same run, on an X display of its own (run it
// with tools/bench.sh, which starts Xvfb).
//
// For intervals of 1, 10, 70 and 1000 ms:
//  - the click run of Fennick's own window in this process, on the X11
//    input seam with the time of each press noted as it is sent
//    (microseconds): the period between successive presses against the
//    interval, and the presses that reached the display;
//  - a counted run of the real program (Ctrl+F1, N clicks): the period by
//    the X server's own time stamps of the presses (milliseconds, so single
//    periods read as whole milliseconds; their mean is exact) and by their
//    arrival at an XRecord observer kept prompt by a round trip every 100 us
//    (microseconds, but with the observer's own delays on a busy machine);
//    clicks lost (asked for, never seen); the CPU time of the whole process
//    per second of the run, from its threads' scheduler statistics;
//  - the stop latency: from Ctrl+F2 to the end of the run, seen as Fennick's
//    window coming to the front, as it does when a run ends (several stops
//    at random moments of an unlimited run);
//  - xdotool click --repeat N --delay D, measured the same way (its CPU
//    from the kernel's account of the finished process; it has no stop key).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "apps/fennick/clicker_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/thread_priority.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_input.h"
#include "tests/support/forwarding_seam.h"
#include "tests/support/program_under_test.h"
#include "tests/support/scoped_override.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

extern char** environ;

namespace {

const QString kFennick = QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick");
constexpr int kStops = 8;  // stop latency samples per interval

// Forwards to the real seam and notes when each left press is sent.
class TimingSeam : public ForwardingSeam {
  public:
    using ForwardingSeam::ForwardingSeam;
    void SendButton(MouseButton button, bool down) override {
        if (button == MouseButton::Left && down) times_.push_back(NowUs());
        ForwardingSeam::SendButton(button, down);
    }

    std::vector<int64_t> times_;
};

struct Stats {
    double median = 0, p99 = 0, max = 0;
};

// Median of the values; p99 and max of their distance from target.
Stats Summarise(std::vector<double> v, double target) {
    Stats s;
    if (v.empty()) return s;
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    s.median = sorted[sorted.size() / 2];
    std::vector<double> err;
    for (double x : v) err.push_back(std::fabs(x - target));
    std::sort(err.begin(), err.end());
    s.p99 = err[std::min(err.size() - 1, size_t(std::ceil(err.size() * 0.99)) - 1)];
    s.max = err.back();
    return s;
}

std::vector<ObservedEvent> Presses(const std::vector<ObservedEvent>& events, unsigned button) {
    std::vector<ObservedEvent> out;
    for (const ObservedEvent& e : events)
        if (e.type == ObservedEvent::kButtonPress && e.detail == button) out.push_back(e);
    return out;
}

// CPU time all threads of a process have run, in ns.
int64_t ProcessCpuNs(long long pid) {
    int64_t total = 0;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir + "/" + task + "/schedstat");
        if (!f.open(QIODevice::ReadOnly)) continue;
        total += f.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

struct Figures {
    size_t asked = 0, seen = 0;
    Stats sentMs;  // periods as sent, in-process
    bool hasSent = false;
    Stats arrivalMs;    // periods by arrival, in ms
    Stats stampMs;      // periods by server time stamps, in ms
    double meanMs = 0;  // (last - first) / (n - 1), by server time stamps
    double cpuPerS = 0;
    Stats stopMs;  // stop latency (median; p99 and max of the latency itself)
    bool hasStop = false;
};

void Analyse(const std::vector<ObservedEvent>& presses, int intervalMs, Figures* f) {
    f->seen = presses.size();
    std::vector<double> arrival, stamp;
    for (size_t i = 1; i < presses.size(); ++i) {
        arrival.push_back((presses[i].receivedUs - presses[i - 1].receivedUs) / 1000.0);
        stamp.push_back(double(presses[i].serverTimeMs - presses[i - 1].serverTimeMs));
    }
    f->arrivalMs = Summarise(arrival, intervalMs);
    f->stampMs = Summarise(stamp, intervalMs);
    if (presses.size() > 1)
        f->meanMs = double(presses.back().serverTimeMs - presses.front().serverTimeMs) /
                    double(presses.size() - 1);
}

class Bench {
  public:
    // The observer's thread is made while this thread is time-critical, and
    // keeps that priority (threads inherit it; started programs do not), so
    // that the arrival times measure the clickers rather than the load.
    Bench() : observerRealtime_(EnterTimeCritical()), observer_(100) { LeaveTimeCritical(); }
    bool Ok() { return observer_.Ok() && user_.Ok() && windows_.ok(); }
    bool ObserverRealtime() const { return observerRealtime_; }

    Figures RunFennick(int intervalMs, int count);
    Figures RunWindow(int intervalMs, int count);
    Figures RunXdotool(int intervalMs, int count);

  private:
    bool StartFennick(ProgramUnderTest& program, const QByteArray& settings);
    void FocusRoot() {
        XSetInputFocus(user_.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(user_.display(), False);
    }
    void CtrlF1() { user_.Tap(XK_F1, {XK_Control_L}); }
    double StopLatencyMs(unsigned long window);

    bool observerRealtime_;
    XObserver observer_;
    XUser user_;
    XWindows windows_;
    unsigned long window_ = 0;
    long long pid_ = 0;
    std::mt19937 random_{12345};
};

bool Bench::StartFennick(ProgramUnderTest& program, const QByteArray& settings) {
    if (!program.Ok()) return false;
    const QString data = program.config() + "/Velquin/Fennick";
    QDir().mkpath(data);
    QFile conf(data + "/conf.ini");
    if (!conf.open(QIODevice::WriteOnly)) return false;
    conf.write("[Option]\r\n" + settings);
    conf.close();
    QProcess* p = program.Start();
    if (!p->waitForStarted(20000)) return false;
    pid_ = p->processId();
    window_ = 0;
    if (!WaitUntil([&] { return (window_ = windows_.WindowOfPid(pid_)) != 0; }, Timeout::Slow))
        return false;
    // The pointer rests where the window is not, as it would over the
    // program being clicked.
    const QRect own = windows_.Geometry(window_);
    const QPoint spot = own.contains(QPoint(1700, 900)) ? QPoint(100, 900) : QPoint(1700, 900);
    user_.MoveTo(spot.x(), spot.y());
    QThread::msleep(300);
    return true;
}

// Presses Ctrl+F2 and waits for the end of the run, which brings the window
// to the front: a window of ours is put above it first, so that its coming
// forward shows as a change of its place in the stack.
double Bench::StopLatencyMs(unsigned long window) {
    Display* watch = XOpenDisplay(nullptr);
    if (!watch) return -1;
    const Window cover =
        XCreateSimpleWindow(watch, DefaultRootWindow(watch), 0, 0, 10, 10, 0, 0, 0);
    XMapRaised(watch, cover);
    XSelectInput(watch, window, StructureNotifyMask);
    XSync(watch, False);
    QThread::msleep(50);
    while (XPending(watch) > 0) {
        XEvent ev;
        XNextEvent(watch, &ev);
    }
    const int64_t pressed = NowUs();
    user_.Tap(XK_F2, {XK_Control_L});
    double latency = -1;
    const int64_t giveUp = NowUs() + 5000000;
    while (latency < 0 && NowUs() < giveUp) {
        pollfd p{ConnectionNumber(watch), POLLIN, 0};
        const timespec tick{0, 100000};
        ppoll(&p, 1, &tick, nullptr);
        while (XPending(watch) > 0) {
            XEvent ev;
            XNextEvent(watch, &ev);
            if (ev.type == ConfigureNotify && ev.xconfigure.window == window && latency < 0)
                latency = (NowUs() - pressed) / 1000.0;
        }
    }
    XDestroyWindow(watch, cover);
    XCloseDisplay(watch);
    return latency;
}

Figures Bench::RunFennick(int intervalMs, int count) {
    Figures f;
    f.asked = size_t(count);
    {
        ProgramUnderTest program(kFennick);
        if (!StartFennick(program, QByteArray("ClickCount=") + QByteArray::number(count) +
                                       "\r\nInterval=" + QByteArray::number(intervalMs) + "\r\n")) {
            std::fprintf(stderr, "fennick did not start\n");
            return f;
        }
        FocusRoot();
        observer_.Clear();
        CtrlF1();
        observer_.WaitFor(
            [](const std::vector<ObservedEvent>& ev) { return !Presses(ev, 1).empty(); },
            Timeout::Slow);
        const int64_t cpu0 = ProcessCpuNs(pid_);
        const int64_t t0 = NowUs();
        // The run's own length twice over plus a margin, in slices of the
        // tests' long wait.
        const int timeoutMs = count * (intervalMs + 5) * 2 + TimeoutMs(Timeout::Long);
        QElapsedTimer waited;
        waited.start();
        while (!observer_.WaitFor(
                   [count](const std::vector<ObservedEvent>& ev) {
                       return Presses(ev, 1).size() >= size_t(count);
                   },
                   Timeout::Long) &&
               waited.elapsed() < timeoutMs) {
        }
        const int64_t cpu1 = ProcessCpuNs(pid_);
        const int64_t t1 = NowUs();
        observer_.WaitQuiet(std::max(300, 2 * intervalMs), Timeout::Long);
        Analyse(Presses(observer_.Events(), 1), intervalMs, &f);
        if (t1 > t0) f.cpuPerS = double(cpu1 - cpu0) / 1000.0 / double(t1 - t0);
    }
    {
        ProgramUnderTest program(kFennick);
        if (!StartFennick(program, QByteArray("ClickCount=\r\nInterval=") +
                                       QByteArray::number(intervalMs) + "\r\n")) {
            return f;
        }
        std::vector<double> stops;
        for (int i = 0; i < kStops; ++i) {
            observer_.Clear();
            CtrlF1();
            observer_.WaitFor(
                [](const std::vector<ObservedEvent>& ev) { return Presses(ev, 1).size() >= 2; },
                Timeout::Slow);
            // A random moment of the run, within a wait or a tick.
            std::uniform_int_distribution<int> moment(0, std::min(intervalMs, 60));
            QThread::msleep(unsigned(moment(random_)));
            const double ms = StopLatencyMs(window_);
            if (ms >= 0) stops.push_back(ms);
            observer_.WaitQuiet(std::max(200, intervalMs + 100), Timeout::Long);
        }
        f.stopMs = Summarise(stops, 0.0);
        f.hasStop = !stops.empty();
    }
    return f;
}

// Fennick's window and click run in this process, through the X11 seam.
Figures Bench::RunWindow(int intervalMs, int count) {
    Figures f;
    f.asked = size_t(count);
    QTemporaryDir dir;
    ProgramFolders& paths = AutoInputFolders();
    paths.programFolder = QStringLiteral(VELQUIN_PROGRAM_DIR);
    paths.dataFolder = dir.path();
    paths.settingsFile = dir.path() + "/conf.ini";
    QFile conf(paths.settingsFile);
    if (!conf.open(QIODevice::WriteOnly)) return f;
    conf.write("[Option]\r\nClickCount=" + QByteArray::number(count) +
               "\r\nInterval=" + QByteArray::number(intervalMs) + "\r\n");
    conf.close();
    // The backend's own seam: Input() would hand each press back to this one.
    static InputSeam* const x11 = CreateX11InputSeam();
    TimingSeam timing(x11);
    const ScopedOverride seam(&SetInput, &timing);
    user_.MoveTo(1700, 900);
    ClickerWindow window;
    window.InitDialog();
    observer_.Clear();
    window.OnCommand(1000);
    observer_.WaitQuiet(300, Timeout::Long);
    f.seen = Presses(observer_.Events(), 1).size();
    std::vector<double> sent;
    for (size_t i = 1; i < timing.times_.size(); ++i)
        sent.push_back((timing.times_[i] - timing.times_[i - 1]) / 1000.0);
    f.sentMs = Summarise(sent, intervalMs);
    f.hasSent = true;
    return f;
}

Figures Bench::RunXdotool(int intervalMs, int count) {
    Figures f;
    f.asked = size_t(count);
    user_.MoveTo(1700, 900);
    observer_.Clear();
    const std::string repeat = std::to_string(count), delay = std::to_string(intervalMs);
    const char* argv[] = {"xdotool", "click",       "--repeat", repeat.c_str(),
                          "--delay", delay.c_str(), "1",        nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "xdotool cannot be started (tools/bench.sh installs it)\n");
        return f;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    observer_.WaitQuiet(300, Timeout::Long);
    const std::vector<ObservedEvent> presses = Presses(observer_.Events(), 1);
    Analyse(presses, intervalMs, &f);
    const double cpuUs = usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec +
                         usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
    if (presses.size() > 1) {
        const double wallUs = double(presses.back().receivedUs - presses.front().receivedUs);
        f.cpuPerS = cpuUs / wallUs;
    }
    return f;
}

void Print(const char* tool, int intervalMs, const Figures& f) {
    std::printf("%5d ms  %-15s %5zu/%-5zu %4zd", intervalMs, tool, f.seen, f.asked,
                ssize_t(f.asked) - ssize_t(f.seen));
    if (f.hasSent) {
        std::printf(" | %9.3f %6.3f %6.3f\n", f.sentMs.median, f.sentMs.p99, f.sentMs.max);
        return;
    }
    std::printf(" |                         | %5.0f %3.0f %4.0f %9.3f | %9.3f %6.3f %6.3f | %8.5f",
                f.stampMs.median, f.stampMs.p99, f.stampMs.max, f.meanMs, f.arrivalMs.median,
                f.arrivalMs.p99, f.arrivalMs.max, f.cpuPerS);
    if (f.hasStop)
        std::printf(" | %5.1f %5.1f\n", f.stopMs.median, f.stopMs.max);
    else
        std::printf(" |   n/a\n");
}

}  // namespace

int main(int argc, char** argv) {
    InitX11Threads();
    InstallBackend(X11Backend());
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench bench;
    if (!bench.Ok()) {
        std::fprintf(stderr, "needs an X display with RECORD and XTEST\n");
        return 1;
    }
    struct Run {
        int intervalMs, count;
    };
    std::vector<Run> runs = {{1, 2000}, {10, 500}, {70, 200}, {1000, 10}};
    // click_bench [INTERVAL...]: only those intervals.
    if (argc > 1) {
        std::vector<Run> some;
        for (int i = 1; i < argc; ++i) {
            for (const Run& r : runs)
                if (r.intervalMs == std::atoi(argv[i])) some.push_back(r);
        }
        runs = some;
    }
    std::printf(
        "Periods between successive presses, in ms; |err| = |period - interval|.\n"
        "sent: Fennick's window in this process, each press timed as sent (us).\n"
        "stamps: the X server's time stamps (ms; mean = (last - first) / (n - 1)).\n"
        "arrival: at the observer (us, with the observer's own delays).\n"
        "observer thread %s\n\n",
        bench.ObserverRealtime() ? "real-time" : "at normal priority (real-time refused)");
    std::printf(
        "interval tool            seen/asked lost | sent: median p99   max | stamps: median p99 "
        "max mean | arrival: median p99 max | CPU s/s | stop ms median max\n");
    for (const Run& r : runs) {
        Print("fennick window", r.intervalMs, bench.RunWindow(r.intervalMs, r.count));
        Print("fennick", r.intervalMs, bench.RunFennick(r.intervalMs, r.count));
        Print("xdotool", r.intervalMs, bench.RunXdotool(r.intervalMs, r.count));
    }
    return 0;
}
