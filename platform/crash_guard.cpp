#include "platform/crash_guard.h"

#include "platform/injection_files.h"

#include <QCoreApplication>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/crash_report.h"
#include "platform/os_version.h"
#include "platform/version_info.h"

extern char** environ;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

// Everything the handler needs is prepared when the guard is armed, in
// static storage: the handler allocates nothing and takes no lock.
struct GuardState {
    std::atomic<bool> enabled{false};
    int depth = 0;  // user-interface thread only
    std::atomic<pid_t> guardedThread{0};
    std::atomic<int> reporting{0};
    struct sigaction previous[kSignalCount] = {};
    stack_t previousAltStack = {};
    char program[64] = {};
    char version[64] = {};
    char support[256] = {};
    char argv0[64] = {};
    int osMajor = 0;
    int osMinor = 0;
    std::atomic<int>* stopFlag = nullptr;
    char report[kCrashReportCapacity] = {};
    int probe[2] = {-1, -1};  // pipe for SafeReadMemoryThroughPipe
};

GuardState& State() {
    static GuardState state;
    return state;
}

// A stack of its own, so that even a stack overflow can be reported.
alignas(16) char g_altStack[64 * 1024];

void CopyText(char* out, size_t size, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const size_t n = std::min(size - 1, size_t(bytes.size()));
    std::memcpy(out, bytes.constData(), n);
    out[n] = '\0';
}

pid_t ThisThread() {
    return pid_t(syscall(SYS_gettid));
}

bool EnsureProbePipe() {
    GuardState& s = State();
    if (s.probe[0] >= 0) return true;
    return pipe2(s.probe, O_CLOEXEC | O_NONBLOCK) == 0;
}

bool FrameReadable(void*, uint64_t address, size_t length) {
    char scratch[2 * kFrameWord];
    return length <= sizeof scratch && SafeReadMemory(address, scratch, length);
}

uint64_t ReadWord(void*, uint64_t address) {
    uintptr_t value = 0;
    if (!SafeReadMemory(address, &value, sizeof value)) return 0;
    return value;
}

void WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= size_t(n);
    }
}

// The report on standard error too, with plain line ends, so that it is
// kept in the terminal or the session's log whatever happens to the dialog.
void WriteReportToStandardError(const char* report, size_t length) {
    const GuardState& s = State();
    WriteAll(2, s.program, std::strlen(s.program));
    static const char kHead[] = ": a fault ended the repeat run. Error Information:\n";
    WriteAll(2, kHead, sizeof kHead - 1);
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || report[i] == '\r') {
            WriteAll(2, report + start, i - start);
            start = i + 1;
        }
    }
}

// Starts the report process with the report on its standard input and
// waits for it to end.
void ShowReportInOwnProcess(const char* report, size_t length) {
    GuardState& s = State();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // The report fits into the pipe's buffer: the write does not block.
    WriteAll(fds[1], report, length);
    close(fds[1]);
    const pid_t child = _Fork();
    if (child == 0) {
        dup2(fds[0], 0);
        // The dialog goes away with this process, should it be killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        char* argv[] = {s.argv0, const_cast<char*>(kCrashReportArgument), s.support, nullptr};
        execve("/proc/self/exe", argv, environ);
        _exit(127);
    }
    close(fds[0]);
    if (child < 0) return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Not ours to report: the signal's previous action takes over. A fault
// happens again as the handler returns; a signal sent from outside is sent
// again to this thread.
void TakePreviousPath(int signal, const siginfo_t* info) {
    GuardState& s = State();
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal) sigaction(signal, &s.previous[i], nullptr);
    if (info->si_code <= 0) syscall(SYS_tgkill, getpid(), ThisThread(), signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    GuardState& s = State();
    if (ThisThread() != s.guardedThread.load() || s.reporting.exchange(1) != 0) {
        TakePreviousPath(signal, info);
        errno = savedErrno;
        return;
    }
    if (s.stopFlag) s.stopFlag->store(1, std::memory_order_relaxed);
    // Devices whose file's end releases what they hold go now, before the
    // report waits for its user.
    DropInjectionFilesNow();

    CrashFacts facts;
    facts.osMajor = s.osMajor;
    facts.osMinor = s.osMinor;
    facts.programName = s.program;
    facts.productVersion = s.version;
    facts.exceptionCode = ExceptionCodeOfSignal(signal, info->si_code);
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    facts.exceptionAddress = uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
    facts.framePointer = uint64_t(uc->uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    facts.exceptionAddress = uint64_t(uc->uc_mcontext.pc);
    facts.framePointer = uint64_t(uc->uc_mcontext.regs[29]);
#elif defined(__i386__)
    facts.exceptionAddress = uint64_t(uint32_t(uc->uc_mcontext.gregs[REG_EIP]));
    facts.framePointer = uint64_t(uint32_t(uc->uc_mcontext.gregs[REG_EBP]));
#else
    (void)uc;
#endif
    CrashMemoryAccess memory;
    memory.readable = FrameReadable;
    memory.read = ReadWord;
    const size_t length = ComposeCrashReport(facts, memory, s.report, sizeof s.report);

    WriteReportToStandardError(s.report, length);
    ShowReportInOwnProcess(s.report, length);
    _exit(kCrashExitStatus);
}

}  // namespace

bool IsCrashReportRun(int argc, char** argv) {
    return argc >= 2 && argv[1] && std::strcmp(argv[1], kCrashReportArgument) == 0;
}

void EnableCrashReports() {
    State().enabled = true;
}

bool CrashReportsEnabled() {
    return State().enabled;
}

CrashGuard::CrashGuard(const CrashGuardSetup& setup) {
    GuardState& s = State();
    if (!s.enabled) return;
    armed_ = true;
    if (s.depth++ > 0) return;

    CopyText(s.program, sizeof s.program, setup.programName);
    CopyText(s.version, sizeof s.version, ProductVersion().Dotted());
    CopyText(s.support, sizeof s.support, setup.supportAddress);
    const QString name = QCoreApplication::applicationName();
    CopyText(s.argv0, sizeof s.argv0, name.isEmpty() ? setup.programName.toLower() : name);
    const OsVersion os = CurrentOsVersion();
    s.osMajor = os.major;
    s.osMinor = os.minor;
    s.stopFlag = setup.stopFlag;
    EnsureProbePipe();

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, &s.previousAltStack);
    s.guardedThread = ThisThread();

    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Nothing interrupts the report once it has begun.
    sigfillset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &s.previous[i]);
}

CrashGuard::~CrashGuard() {
    if (!armed_) return;
    GuardState& s = State();
    if (--s.depth > 0) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &s.previous[i], nullptr);
    s.guardedThread = 0;
    sigaltstack(&s.previousAltStack, nullptr);
}

bool SafeReadMemory(uint64_t address, void* out, size_t length) {
    iovec local{out, length};
    iovec remote{reinterpret_cast<void*>(uintptr_t(address)), length};
    const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (n == ssize_t(length)) return true;
    if (n < 0 && (errno == ENOSYS || errno == EPERM))
        return SafeReadMemoryThroughPipe(address, out, length);
    return false;
}

bool SafeReadMemoryThroughPipe(uint64_t address, void* out, size_t length) {
    GuardState& s = State();
    if (!EnsureProbePipe()) return false;
    // The kernel copies from the address into the pipe and answers EFAULT
    // instead of faulting; what was copied is read back out.
    const ssize_t n = write(s.probe[1], reinterpret_cast<const void*>(uintptr_t(address)), length);
    if (n <= 0) return false;
    char drain[64];
    size_t left = size_t(n);
    size_t copied = 0;
    while (left > 0) {
        const ssize_t r = read(s.probe[0], drain, std::min(left, sizeof drain));
        if (r <= 0) break;
        if (size_t(n) == length) std::memcpy(static_cast<char*>(out) + copied, drain, size_t(r));
        copied += size_t(r);
        left -= size_t(r);
    }
    return size_t(n) == length && copied == length;
}
