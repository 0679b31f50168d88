#include "tests/support/fake_input.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/keys.h"

FakeInput::FakeInput() = default;

FakeInput::~FakeInput() = default;

size_t FakeInput::SetCursor(QPoint pos) {
    size_t before = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cursor_ = pos;
        before = calls_.size();
    }
    TellMotion();
    return before;
}

bool FakeInput::StartPointerWatch(std::function<void()> onMotion) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    onMotion_ = std::move(onMotion);
    return true;
}

void FakeInput::StopPointerWatch() {
    std::lock_guard<std::mutex> lock(watchMutex_);
    onMotion_ = nullptr;
}

bool FakeInput::PointerWatched() const {
    std::lock_guard<std::mutex> lock(watchMutex_);
    return bool(onMotion_);
}

void FakeInput::TellMotion() {
    std::lock_guard<std::mutex> lock(watchMutex_);
    if (onMotion_) onMotion_();
}

QPoint FakeInput::Cursor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cursor_;
}

void FakeInput::SetScreenSize(int width, int height) {
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = width;
    height_ = height;
}

void FakeInput::SetSwapButtons(bool swapped) {
    std::lock_guard<std::mutex> lock(mutex_);
    swapped_ = swapped;
}

void FakeInput::SetCursorReadable(bool ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    readable_ = ok;
}

void FakeInput::SetKeyDown(int vk, bool down) {
    std::lock_guard<std::mutex> lock(mutex_);
    keysDown_.erase(std::remove(keysDown_.begin(), keysDown_.end(), vk), keysDown_.end());
    if (down) keysDown_.push_back(vk);
}

std::vector<FakeInput::Call> FakeInput::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<FakeInput::Call> FakeInput::Injected() const {
    std::vector<Call> out;
    for (const Call& c : Calls()) {
        if (c.op == Op::SetCursorPos || c.op == Op::MouseEvent || c.op == Op::KeybdEvent) {
            out.push_back(c);
        }
    }
    return out;
}

void FakeInput::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void FakeInput::Record(Op op, int32_t a, int32_t b, int32_t c, int32_t data) {
    calls_.push_back({op, NowUs(), a, b, c, data});
}

void FakeInput::SetCursorPos(int x, int y) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Record(Op::SetCursorPos, x, y);
        cursor_ = QPoint(x, y);
    }
    TellMotion();
}

bool FakeInput::GetCursorPos(QPoint* pos) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::GetCursorPos);
    if (!readable_) return false;
    *pos = cursor_;
    return true;
}

void FakeInput::MouseEvent(uint32_t flags, int32_t dx, int32_t dy, int32_t data) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Record(Op::MouseEvent, int32_t(flags), dx, dy, data);
        if ((flags & MouseFlag::Move) && (flags & MouseFlag::Absolute)) {
            cursor_ = QPoint(int(std::lround(double(dx) * width_ / 65536.0)),
                             int(std::lround(double(dy) * height_ / 65536.0)));
        } else if (flags & MouseFlag::Move) {
            cursor_ += QPoint(dx, dy);
        }
    }
    if (flags & MouseFlag::Move) TellMotion();
}

void FakeInput::KeybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::KeybdEvent, vk, scan, int32_t(flags));
}

unsigned FakeInput::MapVirtualKey(unsigned vk) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Record(Op::MapVirtualKey, int32_t(vk));
    }
    return VkToScanCode(vk);
}

int FakeInput::GetSystemMetrics(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::GetSystemMetrics, index);
    switch (index) {
        case kMetricScreenWidth:
            return width_;
        case kMetricScreenHeight:
            return height_;
        case kMetricSwapButton:
            return swapped_ ? 1 : 0;
        default:
            return 0;
    }
}

int16_t FakeInput::GetKeyState(int vk) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::GetKeyState, vk);
    bool down = std::find(keysDown_.begin(), keysDown_.end(), vk) != keysDown_.end();
    return down ? int16_t(0x8000) : int16_t(0);
}

std::ostream& operator<<(std::ostream& os, const InjectedKey& k) {
    return os << std::hex << "0x" << k.vk << (k.up ? " up" : " down");
}

std::vector<InjectedKey> InjectedKeys(const FakeInput& input) {
    std::vector<InjectedKey> keys;
    for (const FakeInput::Call& c : input.Injected()) {
        if (c.op == FakeInput::Op::KeybdEvent)
            keys.push_back({c.a, (uint32_t(c.c) & kKeyEventKeyUp) != 0});
    }
    return keys;
}
