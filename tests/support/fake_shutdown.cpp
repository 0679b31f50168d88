#include "tests/support/fake_shutdown.h"

#include <atomic>

#include "platform/shutdown.h"

namespace {
std::atomic<int> calls{0};
std::atomic<bool> result{true};
}  // namespace

void FakeShutdown::Install() {
    SetShutdownHandler([] {
        ++calls;
        return result.load();
    });
}

int FakeShutdown::Calls() {
    return calls.load();
}

void FakeShutdown::SetResult(bool accepted) {
    result = accepted;
}

void FakeShutdown::Reset() {
    calls = 0;
    result = true;
}
