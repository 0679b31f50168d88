#include "tests/support/fake_input.h"

#include <algorithm>

#include "platform/clock.h"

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
        if (c.op == Op::MovePointer || c.op == Op::Button || c.op == Op::Wheel || c.op == Op::Key) {
            out.push_back(c);
        }
    }
    return out;
}

void FakeInput::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void FakeInput::Record(Op op, int32_t a, int32_t b) {
    calls_.push_back({op, NowUs(), a, b});
}

void FakeInput::MovePointer(QPoint to) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Record(Op::MovePointer, to.x(), to.y());
        cursor_ = to;
    }
    TellMotion();
}

bool FakeInput::ReadPointer(QPoint* pos) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::ReadPointer);
    if (!readable_) return false;
    *pos = cursor_;
    return true;
}

void FakeInput::SendButton(MouseButton button, bool down) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::Button, int32_t(button), down ? 1 : 0);
}

void FakeInput::TurnWheel(int delta) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::Wheel, delta);
}

void FakeInput::SendKey(unsigned vk, bool down) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::Key, int32_t(vk), down ? 1 : 0);
}

ScreenGeometry FakeInput::Screen() {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::Screen);
    const QRect bounds(0, 0, width_, height_);
    return ScreenGeometry{bounds, {bounds}};
}

bool FakeInput::ButtonsSwapped() {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::ButtonsSwapped);
    return swapped_;
}

bool FakeInput::KeyIsDown(unsigned vk) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Op::KeyIsDown, int32_t(vk));
    return std::find(keysDown_.begin(), keysDown_.end(), int(vk)) != keysDown_.end();
}

std::ostream& operator<<(std::ostream& os, const InjectedButton& b) {
    static const char* const names[] = {"left", "middle", "right"};
    return os << names[int(b.button)] << (b.down ? " down" : " up");
}

std::vector<InjectedButton> ButtonsOf(const std::vector<FakeInput::Call>& calls) {
    std::vector<InjectedButton> buttons;
    for (const FakeInput::Call& c : calls) {
        if (c.op == FakeInput::Op::Button) buttons.push_back({MouseButton(c.a), c.b != 0});
    }
    return buttons;
}

std::vector<InjectedButton> InjectedButtons(const FakeInput& input) {
    return ButtonsOf(input.Injected());
}

std::ostream& operator<<(std::ostream& os, const InjectedKey& k) {
    return os << std::hex << "0x" << k.vk << (k.up ? " up" : " down");
}

std::vector<InjectedKey> InjectedKeys(const FakeInput& input) {
    std::vector<InjectedKey> keys;
    for (const FakeInput::Call& c : input.Injected()) {
        if (c.op == FakeInput::Op::Key) keys.push_back({c.a, c.b == 0});
    }
    return keys;
}
