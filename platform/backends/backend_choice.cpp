#include "platform/backends/backend_choice.h"

#include "platform/process_setup.h"
#include "platform/x11/x11_backend.h"
#ifdef VELQUIN_WAYLAND_BACKEND
#include "platform/wayland/wayland_backend.h"
#endif

namespace {

// One entry per desktop kind, tried in order: the first whose test takes
// the desktop (and the command line, from which it may take out its own
// arguments) is the backend. X11 is last and takes every desktop: under
// Wayland it runs on Xwayland.
struct BackendEntry {
    bool (*takes)(int* argc, char** argv);
    Backend& (*backend)();
};

constexpr BackendEntry kBackends[] = {
#ifdef VELQUIN_WAYLAND_BACKEND
    {&WaylandTakesStart, &WaylandBackend},
#endif
    {[](int*, char**) { return true; }, &X11Backend},
};

}  // namespace

Backend& ChooseBackend(int& argc, char** argv) {
    for (const BackendEntry& entry : kBackends) {
        if (entry.takes(&argc, argv)) return entry.backend();
    }
    return X11Backend();
}

DisplayStatus StartBackend(int& argc, char** argv, const DisplayNeeds& needs) {
    PrepareProcess();
    Backend& backend = ChooseBackend(argc, argv);
    backend.Prepare();
    InstallBackend(backend);
    const DisplayStatus status = backend.CheckDisplay(needs);
    backend.GuardHeldInput();
    UseBackendQtPlatform(backend);
    return status;
}
