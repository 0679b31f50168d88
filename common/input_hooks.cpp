#include <atomic>

#include "common/input_seam.h"
#include "platform/x11/x11_hooks.h"

// Kept apart from Input(): a program that never hooks input does not link
// the recording layer.
namespace {
std::atomic<InputHooks*> g_hooks{nullptr};
}  // namespace

InputHooks& Hooks() {
    if (InputHooks* hooks = g_hooks.load(std::memory_order_acquire)) return *hooks;
    static InputHooks* real = CreateX11InputHooks();
    return *real;
}

void SetHooks(InputHooks* hooks) {
    g_hooks.store(hooks, std::memory_order_release);
}
