#include "platform/window_activation.h"

#include <atomic>

namespace {

std::atomic<WindowActivator> g_activator{nullptr};

}  // namespace

WindowActivator SetWindowActivator(WindowActivator activator) {
    return g_activator.exchange(activator);
}

bool ActivateWindowForUser(quintptr windowId) {
    const WindowActivator activator = g_activator.load();
    return activator && windowId && activator(windowId);
}
