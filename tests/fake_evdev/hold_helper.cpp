// Makes the run's uinput devices, presses Shift and the left button, says so
// on standard output and waits to be killed: what a run that dies leaves.
// With "fault": the same under a crash guard, faulting once a line comes on
// standard input; its report process says "report <pid>" and waits to be
// killed, as a report waits for its user.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crash_guard.h"
#include "platform/evdev/uinput_device.h"

int main(int argc, char** argv) {
    if (IsCrashReportRun(argc, argv)) {
        std::printf("report %d\n", int(getpid()));
        std::fflush(stdout);
        for (;;) pause();
    }
    const bool fault = argc > 1 && std::strcmp(argv[1], "fault") == 0;
    auto keymap = EvdevKeymap::FromNames(XkbNames{"", "", "us", "", ""});
    if (!keymap) return 1;
    UinputInjector injector(keymap.get(), QRect(0, 0, 1920, 1080));
    std::string error;
    if (!injector.Open(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    injector.MoveTo(QPoint(640, 480));
    injector.Key(0xA0, true);
    injector.Button(UinputButton::Left, true);
    std::printf("held\n");
    std::fflush(stdout);
    if (fault) {
        EnableCrashReports();
        CrashGuard guard(CrashGuardSetup{"Hold helper", "", nullptr});
        char line[16];
        if (std::fgets(line, sizeof line, stdin)) raise(SIGSEGV);
    }
    for (;;) pause();
}
