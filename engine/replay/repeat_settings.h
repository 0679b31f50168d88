#pragma once

#include <cstdint>

// What a repeat run takes from the main window's controls when it starts.
// The defaults are the main window's initial values (repeat once, 1 time,
// 1 minute, no delay, normal speed, optimised replay, no shutdown, the
// window brought back at the end).

// The radio buttons "Repeat once", "Repeat", "Repeat for"; none checked
// counts as Once. Stored under RepeatType as "Once", "Times", "Time".
enum class RepeatMode { Once, Times, ForTime };

// The unit list, in its order "ms", "second", "minute", "hour"; stored
// under RepeatTimeType as that index.
enum class DurationUnit { Ms = 0, Second = 1, Minute = 2, Hour = 3 };

struct RepeatSettings {
    RepeatMode mode = RepeatMode::Once;
    uint32_t count = 1;     // passes for Times
    uint32_t duration = 1;  // length for ForTime, in durationUnit
    DurationUnit durationUnit = DurationUnit::Minute;
    bool delayOn = false;  // wait between passes
    int delayHours = 0;    // the delay's three fields
    int delayMinutes = 0;
    int delaySeconds = 0;
    bool randomDelay = false;  // each delay drawn from 0 to the set delay
    int speed = 5;             // the speed slider, 0 (slow) to 10 (fast), 5 normal
    bool optimize = true;      // merge cursor moves, no hand-move detection
    bool shutdown = false;     // offer the shutdown countdown at the end
    bool noActivate = false;   // leave the main window minimised at the end
};

// The unit of a combo box index; anything but 0 to 3 counts as minutes.
constexpr DurationUnit DurationUnitFromIndex(int index) {
    return index >= 0 && index <= 3 ? DurationUnit(index) : DurationUnit::Minute;
}

// Milliseconds in one unit.
constexpr uint64_t DurationUnitMs(DurationUnit unit) {
    switch (unit) {
        case DurationUnit::Ms:
            return 1;
        case DurationUnit::Second:
            return 1000;
        case DurationUnit::Minute:
            return 60000;
        case DurationUnit::Hour:
            return 3600000;
    }
    return 60000;
}

// The length of a ForTime run in milliseconds (64-bit: 10000000 hours fit).
constexpr uint64_t DurationMs(const RepeatSettings& s) {
    return uint64_t(s.duration) * DurationUnitMs(s.durationUnit);
}

// The delay between two passes in seconds; 0 when the delay is off.
constexpr int64_t DelaySeconds(const RepeatSettings& s) {
    if (!s.delayOn) return 0;
    return (int64_t(s.delayHours) * 60 + s.delayMinutes) * 60 + s.delaySeconds;
}
