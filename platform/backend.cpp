#include "platform/backend.h"

#include <QtGlobal>

#include <atomic>

#include "platform/hotkeys.h"
#include "platform/input_seam.h"

namespace {
std::atomic<Backend*> g_backend{nullptr};
}  // namespace

void InstallBackend(Backend& backend) {
    g_backend.store(&backend, std::memory_order_release);
    SetInputBackend([] { return CurrentBackend().CreateInput(); },
                    [] { return CurrentBackend().CreateHooks(); });
    SetHotkeyService(backend.Hotkeys());
    SetEventKeyReader(backend.KeyReader());
    SetInputGrabFactory(backend.GrabFactory());
    SetWindowActivator(backend.Activator());
    backend.Installed();
}

void UseBackendQtPlatform(const Backend& backend) {
    static const char kVariable[] = "QT_QPA_PLATFORM";
    if (!qEnvironmentVariableIsSet(kVariable)) qputenv(kVariable, backend.QtPlatform());
}

Backend& CurrentBackend() {
    Backend* backend = g_backend.load(std::memory_order_acquire);
    if (!backend) qFatal("the platform backend was used before it was installed");
    return *backend;
}

bool BackendInstalled() {
    return g_backend.load(std::memory_order_acquire) != nullptr;
}
