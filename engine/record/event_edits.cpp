#include "engine/record/event_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t ClampDelay(double v) {
    if (!(v > 0)) return 0;
    if (v >= double(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(std::llround(v));
}

uint32_t AddDelays(uint32_t a, uint64_t b) {
    return uint32_t(std::min<uint64_t>(uint64_t(a) + b, UINT32_MAX));
}

std::vector<RecordEvent> Slice(const EventList& events, int begin, int end) {
    return std::vector<RecordEvent>(events.Data() + begin, events.Data() + end);
}

// One splice per range whose waits change, each event's wait from delayOf.
template <typename DelayOf>
EventEdit DelaysEdit(const EventList& events, const RowRanges& rows, DelayOf delayOf) {
    EventEdit edit;
    for (const RowRange& r : NormalizeRanges(rows, events.Count())) {
        Splice s{r.begin, Slice(events, r.begin, r.end), {}};
        s.inserted = s.removed;
        bool changed = false;
        for (RecordEvent& e : s.inserted) {
            const uint32_t d = delayOf(e.delay);
            changed = changed || d != e.delay;
            e.delay = d;
        }
        if (changed) edit.splices.push_back(std::move(s));
    }
    return edit;
}

}  // namespace

RowRanges NormalizeRanges(RowRanges ranges, int count) {
    for (RowRange& r : ranges) {
        r.begin = std::clamp(r.begin, 0, count);
        r.end = std::clamp(r.end, r.begin, count);
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const RowRange& a, const RowRange& b) { return a.begin < b.begin; });
    RowRanges out;
    for (const RowRange& r : ranges) {
        if (r.begin == r.end) continue;
        if (!out.empty() && r.begin <= out.back().end)
            out.back().end = std::max(out.back().end, r.end);
        else
            out.push_back(r);
    }
    return out;
}

bool EventEdit::KeepsLength() const {
    return std::all_of(splices.begin(), splices.end(),
                       [](const Splice& s) { return s.removed.size() == s.inserted.size(); });
}

void ApplyEdit(EventList& events, const EventEdit& edit) {
    if (edit.KeepsLength()) {
        for (const Splice& s : edit.splices)
            std::copy(s.inserted.begin(), s.inserted.end(), &events[s.first]);
        return;
    }
    // One pass: the parts between the splices are copied once.
    int64_t size = events.Count();
    for (const Splice& s : edit.splices)
        size += int64_t(s.inserted.size()) - int64_t(s.removed.size());
    EventList out;
    RecordEvent* to = out.Resize(int(size));
    const RecordEvent* from = events.Data();
    int at = 0;
    for (const Splice& s : edit.splices) {
        to = std::copy(from + at, from + s.first, to);
        to = std::copy(s.inserted.begin(), s.inserted.end(), to);
        at = s.first + int(s.removed.size());
    }
    std::copy(from + at, from + events.Count(), to);
    events.Swap(out);
}

EventEdit InverseOf(const EventEdit& edit) {
    EventEdit inverse;
    int64_t shift = 0;
    for (const Splice& s : edit.splices) {
        inverse.splices.push_back({int(s.first + shift), s.inserted, s.removed});
        shift += int64_t(s.inserted.size()) - int64_t(s.removed.size());
    }
    return inverse;
}

RowRanges RowsAfter(const EventEdit& edit) {
    RowRanges rows;
    int64_t shift = 0;
    for (const Splice& s : edit.splices) {
        const int at = int(s.first + shift);
        rows.push_back({at, at + int(s.inserted.size())});
        shift += int64_t(s.inserted.size()) - int64_t(s.removed.size());
    }
    return rows;
}

bool IsButtonDown(uint16_t kind) {
    return kind == LeftDown || kind == MiddleDown || kind == RightDown;
}

bool IsButtonUp(uint16_t kind) {
    return kind == LeftUp || kind == MiddleUp || kind == RightUp;
}

EventEdit DeleteEdit(const EventList& events, const RowRanges& rows) {
    EventEdit edit;
    for (const RowRange& r : NormalizeRanges(rows, events.Count()))
        edit.splices.push_back({r.begin, Slice(events, r.begin, r.end), {}});
    return edit;
}

EventEdit InsertEdit(int at, std::vector<RecordEvent> events) {
    EventEdit edit;
    if (!events.empty()) edit.splices.push_back({at, {}, std::move(events)});
    return edit;
}

EventEdit ReplaceEdit(const EventList& events, int row, const RecordEvent& event) {
    EventEdit edit;
    if (row < 0 || row >= events.Count()) return edit;
    const RecordEvent& old = events[row];
    if (std::memcmp(&old, &event, sizeof event) != 0) edit.splices.push_back({row, {old}, {event}});
    return edit;
}

EventEdit ScaleDelaysEdit(const EventList& events, const RowRanges& rows, double factor) {
    return DelaysEdit(events, rows, [factor](uint32_t d) { return ClampDelay(d * factor); });
}

EventEdit SetDelaysEdit(const EventList& events, const RowRanges& rows, uint32_t delay) {
    return DelaysEdit(events, rows, [delay](uint32_t) { return delay; });
}

EventEdit AddDelayEdit(const EventList& events, int row, uint32_t add) {
    return DelaysEdit(events, {{row, row + 1}}, [add](uint32_t d) { return AddDelays(d, add); });
}

EventEdit TrimStartEdit(const EventList& events) {
    int first = 0;
    while (first < events.Count() && IsMoveKind(events[first].kind)) ++first;
    if (first == events.Count()) return {};
    return DeleteEdit(events, {{0, first}});
}

EventEdit TrimEndEdit(const EventList& events) {
    const int n = events.Count();
    int last = n - 1;
    while (last >= 0 && IsMoveKind(events[last].kind)) --last;
    if (last < 0) last = n - 1;  // only moves: only the final wait goes
    if (last < 0) return {};
    EventEdit edit;
    RecordEvent end = events[last];
    end.delay = 0;
    Splice s{last, Slice(events, last, n), {end}};
    if (s.removed.size() > 1 || events[last].delay != 0) edit.splices.push_back(std::move(s));
    return edit;
}

EventEdit DropMovesEdit(const EventList& events, const RowRanges& within) {
    const int n = events.Count();
    const RowRanges ranges = within.empty() ? RowRanges{{0, n}} : NormalizeRanges(within, n);
    // Which rows may go: moves with an action before and after them and no
    // button held.
    std::vector<bool> inRange(size_t(n), false);
    for (const RowRange& r : ranges)
        std::fill(inRange.begin() + r.begin, inRange.begin() + r.end, true);
    int lastAction = n;
    for (int i = n - 1; i >= 0; --i) {
        if (!IsMoveKind(events[i].kind)) {
            lastAction = i;
            break;
        }
    }
    EventEdit edit;
    int held = 0;
    bool seenAction = false;
    int i = 0;
    while (i < n) {
        const RecordEvent& e = events[i];
        if (!IsMoveKind(e.kind)) {
            seenAction = true;
            if (IsButtonDown(e.kind)) ++held;
            if (IsButtonUp(e.kind) && held > 0) --held;
            ++i;
            continue;
        }
        if (!seenAction || held > 0 || i > lastAction || !inRange[size_t(i)]) {
            ++i;
            continue;
        }
        int end = i;
        uint64_t waits = 0;
        while (end < n && IsMoveKind(events[end].kind) && inRange[size_t(end)]) {
            waits += events[end].delay;
            ++end;
        }
        // The event before the run (an action or a kept move) takes the run's waits.
        RecordEvent before = events[i - 1];
        before.delay = AddDelays(before.delay, waits);
        edit.splices.push_back({i - 1, Slice(events, i - 1, end), {before}});
        i = end;
    }
    return edit;
}

std::vector<RecordEvent> EventsToInsert(InsertKind kind, int16_t x, int16_t y, uint32_t key,
                                        uint32_t hold, uint32_t wait) {
    auto pair = [&](uint16_t down, uint16_t up) {
        return std::vector<RecordEvent>{{down, x, y, 0, hold}, {up, x, y, 0, wait}};
    };
    switch (kind) {
        case InsertKind::Move:
            return {{Move, x, y, 0, wait}};
        case InsertKind::LeftClick:
            return pair(LeftDown, LeftUp);
        case InsertKind::RightClick:
            return pair(RightDown, RightUp);
        case InsertKind::MiddleClick:
            return pair(MiddleDown, MiddleUp);
        case InsertKind::KeyPress: {
            RecordEvent down{KeyDown, 0, 0, 0, hold};
            down.x = int16_t(uint16_t(key & 0xFFFF));
            down.y = int16_t(uint16_t(key >> 16));
            RecordEvent up = down;
            up.kind = KeyUp;
            up.delay = wait;
            return {down, up};
        }
    }
    return {};
}
