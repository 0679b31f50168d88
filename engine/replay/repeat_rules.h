#pragma once

#include <QString>
#include <QTime>

#include <cstdint>

#include "engine/record/record_file.h"
#include "engine/replay/repeat_settings.h"

// The rules of a repeat run that need neither a window nor a clock.

// A pass count that never runs out (a run for a time).
inline constexpr uint32_t kUnlimitedPasses = 0xFFFFFFFF;

// Once: 1; Times: the count (0 plays nothing); ForTime: unlimited.
uint32_t PassCount(const RepeatSettings& s);

// The record's length: the sum of its events' delays (32 bits, as stored).
uint32_t RecordLength(const EventList& events);
uint32_t RecordLength(const RecordEventFile& file);

// The status line at the start of a pass: "Repeat %d times, current %d", or
// for an unlimited count "Started at %02d:%02d:%02d, current %d" with the
// local time the run started.
QString PassStatusText(uint32_t count, uint32_t current, QTime started);

inline constexpr const char* kDelayStatusText = "Delaying until next repeat";

// A random delay: trunc((randValue mod 10000) / 10000 x delay) whole
// seconds, so from 0 to just under the set delay (always 0 for 1 second).
uint32_t RandomDelaySeconds(uint32_t delaySeconds, uint32_t randValue);
