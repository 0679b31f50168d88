#include "engine/record/capture.h"

namespace {

// Divides a hook coordinate by scale / 96, truncating toward zero.
int16_t Unscale(int32_t v, int scale) {
    if (scale == 96) return int16_t(v);
    return int16_t(int32_t(double(v) / (double(scale) / 96.0)));
}

EventKind MouseKind(uint32_t message, bool* recorded) {
    *recorded = true;
    switch (message) {
        case MouseMessage::Move:
            return Move;
        case MouseMessage::LeftDown:
            return LeftDown;
        case MouseMessage::LeftUp:
            return LeftUp;
        case MouseMessage::RightDown:
            return RightDown;
        case MouseMessage::RightUp:
            return RightUp;
        case MouseMessage::MiddleDown:
            return MiddleDown;
        case MouseMessage::MiddleUp:
            return MiddleUp;
        case MouseMessage::Wheel:
            return Wheel;
        default:
            *recorded = false;
            return Move;  // the double clicks
    }
}

}  // namespace

int DisplayScaleFor(int physicalWidth, int logicalWidth) {
    if (physicalWidth == logicalWidth || logicalWidth <= 0) return 96;
    const int v = int(96.0 * physicalWidth / logicalWidth);
    return ((23 + v) / 24) * 24;
}

int DisplayScale() {
    return DisplayScaleFor(1, 1);
}

Capture::Capture(int scale) : scale_(scale > 0 ? scale : 96) {}

Capture::~Capture() {
    RemoveHooks();
}

void Capture::MouseHookProc(const MouseHookEvent& event) {
    if (event.message < MouseMessage::Move || event.message > MouseMessage::Wheel) return;
    bool recorded = false;
    const EventKind kind = MouseKind(event.message, &recorded);
    if (!recorded) return;
    RecordEvent e;
    e.kind = kind;
    e.x = Unscale(event.x, scale_);
    e.y = Unscale(event.y, scale_);
    e.wheel = kind == Wheel ? event.wheel : 0;
    CaptureEvent(e, event.timeMs);
}

void Capture::KeyboardHookProc(const KeyHookEvent& event) {
    RecordEvent e;
    switch (event.message) {
        case KeyMessage::KeyDown:
        case KeyMessage::SysKeyDown:
            e.kind = KeyDown;
            break;
        case KeyMessage::KeyUp:
        case KeyMessage::SysKeyUp:
            e.kind = KeyUp;
            break;
        default:
            return;
    }
    e.x = int16_t(event.vk & 0xFFFF);
    e.y = int16_t(event.vk >> 16);
    CaptureEvent(e, event.timeMs);
}

void Capture::CaptureEvent(const RecordEvent& event, uint32_t timeMs) {
    std::lock_guard lock(lock_);
    if (!list_.IsEmpty()) list_.Last().delay = timeMs - previousTimeMs_;
    previousTimeMs_ = timeMs;
    RecordEvent e = event;
    e.delay = 0;
    list_.Append(e);
}

bool Capture::InstallHooks(bool keyboard, uint32_t* error) {
    uint32_t code = 0;
    if (!Hooks().InstallMouseHook([this](const MouseHookEvent& e) { MouseHookProc(e); }, &code)) {
        if (error) *error = code;
        return false;
    }
    mouseHook_ = true;
    if (!keyboard) return true;
    if (!Hooks().InstallKeyboardHook([this](const KeyHookEvent& e) { KeyboardHookProc(e); },
                                     &code)) {
        RemoveHooks();
        if (error) *error = code;
        return false;
    }
    keyboardHook_ = true;
    return true;
}

void Capture::RemoveHooks() {
    if (mouseHook_) Hooks().RemoveMouseHook();
    if (keyboardHook_) Hooks().RemoveKeyboardHook();
    mouseHook_ = keyboardHook_ = false;
}
