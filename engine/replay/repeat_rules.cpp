#include "engine/replay/repeat_rules.h"

#include <vector>

uint32_t PassCount(const RepeatSettings& s) {
    switch (s.mode) {
        case RepeatMode::Once:
            return 1;
        case RepeatMode::Times:
            return s.count;
        case RepeatMode::ForTime:
            return kUnlimitedPasses;
    }
    return 1;
}

uint32_t RecordLength(const EventList& events) {
    uint32_t total = 0;
    for (int i = 0; i < events.Count(); ++i) total += events[i].delay;
    return total;
}

uint32_t RecordLength(const RecordEventFile& file) {
    uint32_t total = 0;
    std::vector<RecordEvent> block(4096);
    uint64_t at = 0;
    while (const size_t n = file.Read(at, block.data(), block.size())) {
        for (size_t i = 0; i < n; ++i) total += block[i].delay;
        at += n;
    }
    return total;
}

QString PassStatusText(uint32_t count, uint32_t current, QTime started) {
    if (count == kUnlimitedPasses)
        return QString::asprintf("Started at %02d:%02d:%02d, current %u", started.hour(),
                                 started.minute(), started.second(), current);
    return QString::asprintf("Repeat %u times, current %u", count, current);
}

uint32_t RandomDelaySeconds(uint32_t delaySeconds, uint32_t randValue) {
    return uint32_t(double(randValue % 10000) / 10000.0 * double(delaySeconds));
}
