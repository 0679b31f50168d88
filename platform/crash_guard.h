#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

// A guard around work on the user-interface thread (a repeat run): while one
// exists, a fault on that thread (SIGSEGV, SIGBUS, SIGFPE or SIGILL, also
// when another process sends it to the thread) is reported and ends the
// process. Faults on other threads, and faults while no guard exists, take
// the signal's previous (normally default) action.
//
// A signal handler can show no window, so the report is shown by a second
// process: the handler runs on an alternate stack, composes the report with
// async-signal-safe code only (platform/crash_report.h), writes it to
// standard error, starts this same executable with kCrashReportArgument and
// the report on its standard input, waits for it to end (its user closes the
// error dialog), and ends the process with kCrashExitStatus.

// The exit status of a process that ended after a crash report (-3 in the
// 8 bits of a Linux exit status; 254 is a run the user stopped).
constexpr int kCrashExitStatus = 253;

// The argument that starts the executable as the report process; the main of
// a program that shows crash reports handles it before anything else.
constexpr const char* kCrashReportArgument = "--velquin-crash-report";

// argv asks for the report process: argv[1] is kCrashReportArgument.
bool IsCrashReportRun(int argc, char** argv);

// Marks the running executable as one that handles kCrashReportArgument;
// until then (and in programs that never call it) guards do nothing.
void EnableCrashReports();
bool CrashReportsEnabled();

struct CrashGuardSetup {
    QString programName;     // "Product: <programName> <version>"
    QString supportAddress;  // handed to the report process for its dialog
    // Set to 1 as soon as a fault is caught, so other threads (the player)
    // stop injecting input while the report is shown.
    std::atomic<int>* stopFlag = nullptr;
};

class CrashGuard {
  public:
    explicit CrashGuard(const CrashGuardSetup& setup);
    ~CrashGuard();
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;

  private:
    bool armed_ = false;
};

// Copies length bytes at address into out without ever faulting: false when
// any of them cannot be read. Safe in a signal handler. Uses
// process_vm_readv, or, where a sandbox refuses it, a write into a pipe.
bool SafeReadMemory(uint64_t address, void* out, size_t length);
// The same through the pipe only.
bool SafeReadMemoryThroughPipe(uint64_t address, void* out, size_t length);
