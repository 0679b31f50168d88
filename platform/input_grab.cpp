#include "platform/input_grab.h"

#include <atomic>

namespace {

std::atomic<InputGrabFactory> g_factory{nullptr};

// Without a backend nothing can be grabbed.
class NoInputGrab : public InputGrab {
  public:
    bool Grab() override { return false; }
    void Release() override {}
    bool IsGrabbed() const override { return false; }
};

}  // namespace

void SetInputGrabFactory(InputGrabFactory factory) {
    g_factory.store(factory, std::memory_order_release);
}

std::unique_ptr<InputGrab> CreateInputGrab() {
    if (InputGrabFactory make = g_factory.load(std::memory_order_acquire)) return make();
    return std::make_unique<NoInputGrab>();
}
