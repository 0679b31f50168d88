#include "common/input_seam.h"

#include <atomic>

#include "platform/x11/x11_input.h"

namespace {
std::atomic<InputSeam*> g_input{nullptr};
}  // namespace

InputSeam& Input() {
    if (InputSeam* seam = g_input.load(std::memory_order_acquire)) return *seam;
    static InputSeam* real = CreateX11InputSeam();
    return *real;
}

void SetInput(InputSeam* seam) {
    g_input.store(seam, std::memory_order_release);
}
