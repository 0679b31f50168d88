#include "tests/support/fake_shutdown.h"

#include <atomic>
#include <mutex>

#include "platform/shutdown.h"

namespace {
std::atomic<int> calls{0};
std::atomic<bool> result{true};
std::mutex reasonLock;
QString refusal = FakeShutdown::kRefusal;
}  // namespace

void FakeShutdown::Install() {
    SetShutdownHandler([](QString* reason) {
        ++calls;
        if (result.load()) return true;
        std::lock_guard<std::mutex> guard(reasonLock);
        if (reason) *reason = refusal;
        return false;
    });
}

int FakeShutdown::Calls() {
    return calls.load();
}

void FakeShutdown::SetResult(bool accepted, const QString& reason) {
    std::lock_guard<std::mutex> guard(reasonLock);
    refusal = reason;
    result = accepted;
}

void FakeShutdown::Reset() {
    calls = 0;
    SetResult(true);
}
