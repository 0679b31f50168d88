#include "platform/backend.h"

#include <QEventLoop>
#include <QtGlobal>

#include <atomic>

#include "platform/hotkeys.h"
#include "platform/input_seam.h"

namespace {
std::atomic<Backend*> g_backend{nullptr};
// Used from the UI thread only.
SessionStarter g_starter;
}  // namespace

void InstallBackend(Backend& backend) {
    g_backend.store(&backend, std::memory_order_release);
    SetInputBackend([] { return CurrentBackend().CreateInput(); },
                    [] { return CurrentBackend().CreateHooks(); });
    SetHotkeyService(backend.Hotkeys());
    SetEventKeyReader(backend.KeyReader());
    SetInputGrabFactory(backend.GrabFactory());
    SetWindowActivator(backend.Activator());
    g_starter = [](const SessionRequest& request, std::function<void(const SessionStart&)> done) {
        CurrentBackend().StartSession(request, std::move(done));
    };
    backend.Installed();
}

SessionStarter SetSessionStarter(SessionStarter starter) {
    SessionStarter previous = std::move(g_starter);
    g_starter = std::move(starter);
    return previous;
}

SessionStart StartSessionAndWait(const SessionRequest& request) {
    if (!g_starter) return SessionStart{true, QString(), false};
    SessionStart answer;
    bool answered = false;
    QEventLoop loop;
    g_starter(request, [&](const SessionStart& start) {
        answer = start;
        answered = true;
        loop.quit();
    });
    if (!answered) loop.exec();
    return answer;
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
