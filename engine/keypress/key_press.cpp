#include "engine/keypress/key_press.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/scan_int.h"
#include "platform/virtual_keys.h"
#include "platform/wait.h"

namespace {

// Ctrl+F2 held down ends a run even where the stop hotkey could not be
// registered.
bool StopKeysDown() {
    InputSeam& input = Input();
    return input.KeyIsDown(Vk::Control) && input.KeyIsDown(Vk::F2);
}

void PressModifiers(const KeyPressParams& p) {
    if (p.ctrl) SendKey(Vk::Control, false);
    if (p.shift) SendKey(Vk::Shift, false);
    if (p.alt) SendKey(Vk::Alt, false);
}

// Each returns true when Ctrl+F2 held down ended it.
bool HoldUntilStopped(const KeyPressParams& p, const std::atomic<int>& stop) {
    bool byKeys = false;
    const auto stopped = [&stop] { return stop != 0; };
    if (stopped()) {
        SendKey(p.key, true);
        return false;
    }
    int64_t next = NowUs();
    for (;;) {
        PressModifiers(p);
        SendKey(p.key, false);
        next += kHoldPeriodUs;
        const int64_t now = NowUs();
        // Behind by a whole period (a stalled machine): pick up from now
        // rather than sending the missed key-downs in a burst.
        if (next < now - kHoldPeriodUs) next = now + kHoldPeriodUs;
        WaitWithEvents(next, stopped);
        if (StopKeysDown()) {
            byKeys = true;
            break;
        }
        if (stopped()) break;
    }
    SendKey(p.key, true);
    return byKeys;
}

bool PressWithDelay(const KeyPressParams& p, const std::atomic<int>& stop) {
    // Delays too long to count in microseconds are beyond any run anyway.
    constexpr uint64_t kMaxDelayMs = uint64_t(std::numeric_limits<int64_t>::max() / 4000);
    const int64_t periodUs = int64_t(std::min(p.delayMs, kMaxDelayMs)) * 1000;
    const auto stopped = [&stop] { return stop != 0; };
    int64_t deadline = NowUs();
    while (!stopped()) {
        PressModifiers(p);
        SendKey(p.key, false);
        SendKey(p.key, true);
        if (p.ctrl) SendKey(Vk::Control, true);
        if (p.shift) SendKey(Vk::Shift, true);
        if (p.alt) SendKey(Vk::Alt, true);

        // Each press follows the one before by exactly the delay; after a
        // stall longer than that the next press is made at once.
        deadline += periodUs;
        if (deadline < NowUs()) deadline = NowUs();
        for (;;) {
            const int64_t now = NowUs();
            if (now >= deadline) break;
            // Only the wait that ends at the press needs to end on time; the
            // ones before it end early enough not to overrun the press.
            const bool last = deadline - now <= kStopKeysPollUs;
            if (last ? WaitWithEvents(deadline, stopped)
                     : ServeEventsUntil(
                           std::min(now + kStopKeysPollUs, deadline - kServeEventsLateUs), stopped))
                return false;
            if (StopKeysDown()) return true;
        }
    }
    return false;
}

}  // namespace

void SendKey(uint8_t vk, bool up) {
    Input().SendKey(vk, !up);
}

void ReleaseModifiers() {
    SendKey(Vk::Control, true);
    SendKey(Vk::Shift, true);
    SendKey(Vk::Alt, true);
}

void ReleaseAfterStopHotkey(int selectedVk) {
    if (selectedVk >= 0) SendKey(uint8_t(selectedVk), true);
    ReleaseModifiers();
}

uint32_t ParseDelayCount(const QString& text) {
    return uint32_t(ScanInt(text).value_or(0));
}

uint64_t DelayToMs(uint32_t count, int unitIndex) {
    switch (unitIndex) {
        case 0:
            return count;
        case 1:
            return uint64_t(count) * 1000;
        case 3:
            return uint64_t(count) * 3'600'000;
        default:
            return uint64_t(count) * 60'000;
    }
}

bool RunKeyPressLoop(const KeyPressParams& params, const std::atomic<int>& stop) {
    ReleaseModifiers();
    const bool byKeys = params.hold ? HoldUntilStopped(params, stop) : PressWithDelay(params, stop);
    ReleaseModifiers();
    return byKeys;
}
