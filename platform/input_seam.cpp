#include "platform/input_seam.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<InputSeamFactory> g_inputFactory{nullptr};
std::atomic<InputHooksFactory> g_hooksFactory{nullptr};
std::atomic<InputSeam*> g_input{nullptr};
std::atomic<InputHooks*> g_hooks{nullptr};
}  // namespace

void SetInputBackend(InputSeamFactory input, InputHooksFactory hooks) {
    g_inputFactory.store(input, std::memory_order_release);
    g_hooksFactory.store(hooks, std::memory_order_release);
}

InputSeam& Input() {
    if (InputSeam* seam = g_input.load(std::memory_order_acquire)) return *seam;
    static InputSeam* real = [] {
        const InputSeamFactory make = g_inputFactory.load(std::memory_order_acquire);
        if (!make) qFatal("Input() used before an input backend was installed");
        return make();
    }();
    return *real;
}

InputSeam* SetInput(InputSeam* seam) {
    return g_input.exchange(seam, std::memory_order_acq_rel);
}

// The hooks are made apart from the seam: a program that never hooks input
// never opens the recording connections.
InputHooks& Hooks() {
    if (InputHooks* hooks = g_hooks.load(std::memory_order_acquire)) return *hooks;
    static InputHooks* real = [] {
        const InputHooksFactory make = g_hooksFactory.load(std::memory_order_acquire);
        if (!make) qFatal("Hooks() used before an input backend was installed");
        return make();
    }();
    return *real;
}

InputHooks* SetHooks(InputHooks* hooks) {
    return g_hooks.exchange(hooks, std::memory_order_acq_rel);
}
