#include "engine/record/capture.h"

#include "engine/record/recorder_identity.h"

namespace {

struct CaptureState {
    EventList list;
    std::mutex listLock;
    uint32_t previousTimeMs = 0;
    int scale = 96;

    std::mutex guardLock;
    bool guard = false;

    bool mouseHook = false;
    bool keyboardHook = false;
};

CaptureState& State() {
    static CaptureState state;
    return state;
}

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

EventList& CaptureList() {
    return State().list;
}

std::mutex& CaptureLock() {
    return State().listLock;
}

bool EnterRecordingGuard() {
    CaptureState& s = State();
    std::lock_guard lock(s.guardLock);
    if (s.guard) return false;
    s.guard = true;
    return true;
}

void LeaveRecordingGuard() {
    CaptureState& s = State();
    std::lock_guard lock(s.guardLock);
    s.guard = false;
}

bool RecordingGuardSet() {
    CaptureState& s = State();
    std::lock_guard lock(s.guardLock);
    return s.guard;
}

int DisplayScaleFor(int physicalWidth, int logicalWidth) {
    if (physicalWidth == logicalWidth || logicalWidth <= 0) return 96;
    const int v = int(96.0 * physicalWidth / logicalWidth);
    return ((23 + v) / 24) * 24;
}

int DisplayScale() {
    return DisplayScaleFor(1, 1);
}

void BeginCapture(int scale) {
    CaptureState& s = State();
    std::lock_guard lock(s.listLock);
    s.list.RemoveAll();
    s.previousTimeMs = 0;
    s.scale = scale > 0 ? scale : 96;
}

void MouseHookProc(const MouseHookEvent& event) {
    if (event.message < MouseMessage::Move || event.message > MouseMessage::Wheel) return;
    bool recorded = false;
    const EventKind kind = MouseKind(event.message, &recorded);
    if (!recorded) return;
    const int scale = State().scale;
    RecordEvent e;
    e.kind = kind;
    e.x = Unscale(event.x, scale);
    e.y = Unscale(event.y, scale);
    e.wheel = kind == Wheel ? event.wheel : 0;
    CaptureEvent(e, event.timeMs);
}

void KeyboardHookProc(const KeyHookEvent& event) {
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

void CaptureEvent(const RecordEvent& event, uint32_t timeMs) {
    CaptureState& s = State();
    std::lock_guard lock(s.listLock);
    if (!s.list.IsEmpty()) s.list.Last().delay = timeMs - s.previousTimeMs;
    s.previousTimeMs = timeMs;
    RecordEvent e = event;
    e.delay = 0;
    s.list.Append(e);
}

bool InstallCaptureHooks(uint32_t* error) {
    CaptureState& s = State();
    uint32_t code = 0;
    if (!Hooks().InstallMouseHook(&MouseHookProc, &code)) {
        if (error) *error = code;
        return false;
    }
    s.mouseHook = true;
    if (!EngineIdentity().captureKeyboard) return true;
    if (!Hooks().InstallKeyboardHook(&KeyboardHookProc, &code)) {
        RemoveCaptureHooks();
        if (error) *error = code;
        return false;
    }
    s.keyboardHook = true;
    return true;
}

void RemoveCaptureHooks() {
    CaptureState& s = State();
    if (s.mouseHook) Hooks().RemoveMouseHook();
    if (s.keyboardHook) Hooks().RemoveKeyboardHook();
    s.mouseHook = s.keyboardHook = false;
}

bool CaptureHooksInstalled() {
    return State().mouseHook;
}
