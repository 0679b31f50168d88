#pragma once

#include <QPoint>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_seam.h"

class EventList;

// What the evemu recordings of tests/evdev must record as: mouse.evemu with
// us-keyboard.evemu or de-keyboard.evemu, played together. The desktop tells
// the cursor at (100, 100) at the start, at (400, 300) at the left press
// (its own acceleration took the pointer further than the raw motion), and
// nothing at the right press.
struct ExpectedHookEvent {
    bool mouse = false;
    uint32_t message = 0;
    uint32_t vk = 0;              // keys
    int x = 0, y = 0, wheel = 0;  // mouse
    uint32_t timeMs = 0;          // the recording's time stamp
};

std::vector<ExpectedHookEvent> ExpectedEvdevStream(const std::string& layout);

// The cursor as the desktop tells it: first at the start, then at each press.
std::vector<std::optional<QPoint>> DesktopCursorAnswers();

// The same streams as they record where the cursor is never read (Wayland):
// the pointer is put at start, and the presses are not anchored again.
std::vector<ExpectedHookEvent> ExpectedEvdevStreamFrom(const std::string& layout, QPoint start);

// One hook event as the capture reports it, for comparing with the above.
struct CapturedHookEvent {
    bool mouse = false;
    MouseHookEvent m;
    KeyHookEvent k;
};

// Empty when the captured events match the expected ones in kind, key,
// point and wheel; else what differs first. Time stamps are compared as
// delays from the first event, within toleranceMs.
std::string CompareEvdevStream(const std::vector<ExpectedHookEvent>& want,
                               const std::vector<CapturedHookEvent>& got, int toleranceMs);

// Empty when a record file's events hold the expected ones: kinds, virtual
// keys, points and wheel, and each delay the gap of the time stamps to the
// next event within toleranceMs; else what differs first.
std::string CompareRecordWithStream(const EventList& events,
                                    const std::vector<ExpectedHookEvent>& want, int toleranceMs);

// A record of the expected events, as a recording of them saves it.
EventList RecordOfStream(const std::vector<ExpectedHookEvent>& want);
