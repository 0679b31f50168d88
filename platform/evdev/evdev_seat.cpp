#include "platform/evdev/evdev_seat.h"

#include "platform/evdev/evdev_capture.h"
#include "platform/evdev/evdev_hotkeys.h"
#include "platform/input_seam.h"

std::unique_ptr<InputHooks> CreateSeatEvdevHooks(bool canReadCursor,
                                                 std::function<std::string()> keymapAtStart,
                                                 std::function<bool(QPoint*)> desktopCursor) {
    return CreateEvdevInputHooks([canReadCursor, keymapAtStart, desktopCursor] {
        EvdevCaptureSettings s;
        const ScreenGeometry screen = Input().Screen();
        s.layout = screen.bounds;
        s.startPoint =
            EvdevStartPoint(screen.monitors.isEmpty() ? screen.bounds : screen.monitors.first());
        if (canReadCursor) {
            s.reader = [](QPoint* p) { return Input().ReadPointer(p); };
        } else {
            s.reader = desktopCursor;
            s.place = [](QPoint p) { Input().MovePointer(p); };
        }
        s.keyboard = SessionXkbNames();
        if (keymapAtStart) s.keymapText = keymapAtStart();
        return s;
    });
}

std::unique_ptr<HotkeyService> CreateSeatEvdevHotkeys() {
    return std::make_unique<EvdevHotkeyService>(SessionXkbNames());
}
