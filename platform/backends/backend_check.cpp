#include "platform/backends/backend_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backends/backend_choice.h"
#include "platform/capability_check.h"
#include "platform/evdev/evdev_probe.h"
#include "platform/x11/x11_check.h"
#if VELQUIN_HAVE_WAYLAND
#include "platform/wayland/wayland_check.h"
#include "platform/wayland/wayland_desktop.h"
#endif

namespace {

bool CaptureFromDevicesOnX() {
    const char* v = std::getenv("VELQUIN_CAPTURE");
    return v && std::strcmp(v, "evdev") == 0;
}

// What every backend can do here; the ones the backend named uses are in use.
// With askBus, the desktop portal's properties are read too (nothing is
// asked of the user); program names the settings folder its token is in.
std::vector<BackendCheck> DesktopChecks(const QString& backend, const char* program, bool askBus) {
    const bool x11 = backend == QLatin1String("x11");
    std::vector<BackendCheck> checks;
    checks.push_back(X11BackendCheck(x11));
    if (x11 && CaptureFromDevicesOnX()) {
        for (CheckItem& i : checks.back().items) {
            if (i.ability != kAbilityRecording) continue;
            i.available = false;
            i.detail = "taken from the input devices instead (VELQUIN_CAPTURE=evdev).";
        }
    }
#if VELQUIN_HAVE_WAYLAND
    const bool wayland = backend == QLatin1String("wayland");
    checks.push_back(WaylandBackendCheck(ProbeWaylandCheckFacts(program, askBus), wayland));
#else
    const bool wayland = false;
    (void)program;
    (void)askBus;
#endif
    checks.push_back(EvdevBackendCheck(ProbeEvdev(), wayland || (x11 && CaptureFromDevicesOnX())));
    return checks;
}

// A program that does not record needs no recording.
void LeaveOutRecording(std::vector<BackendCheck>* checks) {
    for (BackendCheck& b : *checks)
        for (CheckItem& i : b.items)
            if (i.ability == kAbilityRecording) i.available = true;
}

}  // namespace

std::optional<int> HandleCheckArgument(int argc, char** argv, const char* programName, bool records,
                                       int checkFailedStatus) {
    bool check = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0) check = true;
    if (!check) return std::nullopt;
    std::vector<BackendCheck> checks =
        DesktopChecks(ChooseBackend(argc, argv).Name(), programName, true);
    const std::string report = FormatCapabilityReport(programName, checks);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    if (!records) LeaveOutRecording(&checks);
    return CapabilitiesSuffice(checks) ? 0 : checkFailedStatus;
}

QString DesktopWindowLine(bool records) {
    if (!BackendInstalled()) return {};
    const Backend& backend = CurrentBackend();
    // On X11 with its own capture the display check has told what is
    // missing already, and hotkeys are grabbed: nothing to add, and no
    // second look at the desktop on the way to the window.
    if (backend.Name() == QLatin1String("x11") && !CaptureFromDevicesOnX()) return {};
    std::vector<BackendCheck> checks = DesktopChecks(backend.Name(), "", false);
    if (!records) LeaveOutRecording(&checks);
    QString line = QString::fromStdString(CapabilityWindowLine(checks));
    const CapabilitySet can = backend.Capabilities();
    for (const QString& note : {can.hotkeysNote, records ? can.recordingNote : QString()}) {
        if (note.isEmpty()) continue;
        if (!line.isEmpty()) line += QLatin1Char(' ');
        line += note;
    }
    return line;
}
