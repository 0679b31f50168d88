// The record side of evdev_streams.h, apart: the record file's event kinds
// and the hook messages share names.
#include <cstdlib>
#include <sstream>

#include "engine/record/record_file.h"
#include "tests/support/evdev_streams.h"

namespace {

EventKind KindOf(const ExpectedHookEvent& e) {
    if (!e.mouse) {
        return e.message == KeyMessage::KeyDown || e.message == KeyMessage::SysKeyDown ? KeyDown
                                                                                       : KeyUp;
    }
    switch (e.message) {
        case MouseMessage::LeftDown:
            return EventKind::LeftDown;
        case MouseMessage::LeftUp:
            return EventKind::LeftUp;
        case MouseMessage::RightDown:
            return EventKind::RightDown;
        case MouseMessage::RightUp:
            return EventKind::RightUp;
        case MouseMessage::Wheel:
            return EventKind::Wheel;
        default:
            return EventKind::Move;
    }
}

}  // namespace

std::string CompareRecordWithStream(const EventList& events,
                                    const std::vector<ExpectedHookEvent>& want, int toleranceMs) {
    std::ostringstream out;
    if (events.Count() != int(want.size())) {
        out << "want " << want.size() << " events, the record has " << events.Count();
        return out.str();
    }
    for (int i = 0; i < events.Count(); ++i) {
        const RecordEvent& e = events[i];
        const ExpectedHookEvent& w = want[size_t(i)];
        out.str("");
        out << "event " << i << ": ";
        if (e.kind != KindOf(w)) {
            out << "kind " << e.kind << ", want " << KindOf(w);
            return out.str();
        }
        if (w.mouse && (e.x != w.x || e.y != w.y || e.wheel != w.wheel)) {
            out << "at (" << e.x << "," << e.y << ") wheel " << e.wheel << ", want (" << w.x << ","
                << w.y << ") wheel " << w.wheel;
            return out.str();
        }
        const unsigned vk = unsigned(uint16_t(e.x)) | unsigned(uint16_t(e.y)) << 16;
        if (!w.mouse && vk != w.vk) {
            out << "vk 0x" << std::hex << vk << ", want 0x" << w.vk;
            return out.str();
        }
        if (i + 1 < events.Count()) {
            const long gap = long(want[size_t(i) + 1].timeMs) - long(w.timeMs);
            if (std::labs(long(e.delay) - gap) > toleranceMs) {
                out << "delay " << e.delay << " ms, want " << gap;
                return out.str();
            }
        }
    }
    return "";
}

EventList RecordOfStream(const std::vector<ExpectedHookEvent>& want) {
    EventList events;
    for (size_t i = 0; i < want.size(); ++i) {
        const ExpectedHookEvent& w = want[i];
        RecordEvent e;
        e.kind = uint16_t(KindOf(w));
        if (w.mouse) {
            e.x = int16_t(w.x);
            e.y = int16_t(w.y);
            e.wheel = int16_t(w.wheel);
        } else {
            e.x = int16_t(w.vk & 0xFFFF);
            e.y = int16_t(w.vk >> 16);
        }
        e.delay = i + 1 < want.size() ? want[i + 1].timeMs - w.timeMs : 0;
        events.Append(e);
    }
    return events;
}
