#pragma once

#include <cstdint>
#include <vector>

#include "engine/record/record_file.h"

// The edits of the event editor as data: what to take out of a record's
// event list and what to put in its place. Each builder below looks at the
// list and gives the edit (empty when it would change nothing); ApplyEdit
// makes it and InverseOf gives the edit that takes it back, so an edit can
// be undone and redone any number of times. An edit costs the events it
// touches, not the record's length, and is made in one pass over the list.

// Rows begin..end-1 of a list.
struct RowRange {
    int begin = 0;
    int end = 0;
    bool operator==(const RowRange&) const = default;
};
// Sorted, disjoint, non-empty ranges (NormalizeRanges makes them so).
using RowRanges = std::vector<RowRange>;
RowRanges NormalizeRanges(RowRanges ranges, int count);

// At first (a row of the list before the edit) the events removed go and
// the events inserted come instead.
struct Splice {
    int first = 0;
    std::vector<RecordEvent> removed;
    std::vector<RecordEvent> inserted;
};

// Splices in ascending order that do not overlap, each at its row in the
// list before the edit.
struct EventEdit {
    std::vector<Splice> splices;
    bool IsEmpty() const { return splices.empty(); }
    // Whether the list keeps its length (only values change).
    bool KeepsLength() const;
};

void ApplyEdit(EventList& events, const EventEdit& edit);
EventEdit InverseOf(const EventEdit& edit);
// Where the inserted events of an applied edit lie (an empty range where
// events were only removed): what to select afterwards.
RowRanges RowsAfter(const EventEdit& edit);

// The kinds a person acts with: everything but a pointer move.
inline bool IsMoveKind(uint16_t kind) {
    return kind == Move;
}
bool IsButtonDown(uint16_t kind);
bool IsButtonUp(uint16_t kind);

// Removes the rows, their waits with them: the events after them come that
// much sooner.
EventEdit DeleteEdit(const EventList& events, const RowRanges& rows);
// Puts events in before row at (at == count: at the end).
EventEdit InsertEdit(int at, std::vector<RecordEvent> events);
// One event takes another's place.
EventEdit ReplaceEdit(const EventList& events, int row, const RecordEvent& event);
// The waits of the rows times factor (rounded, kept within 0 .. 2^32 - 1).
EventEdit ScaleDelaysEdit(const EventList& events, const RowRanges& rows, double factor);
// The waits of the rows set to delay.
EventEdit SetDelaysEdit(const EventList& events, const RowRanges& rows, uint32_t delay);
// Lengthens the wait after row by add milliseconds (kept below 2^32).
EventEdit AddDelayEdit(const EventList& events, int row, uint32_t add);
// The pointer moves before the first event that is not a move go: the
// record starts with its first click, key or wheel turn, which carries its
// own position. Nothing when the record is only moves.
EventEdit TrimStartEdit(const EventList& events);
// The pointer moves after the last event that is not a move go, and the
// last event's wait becomes 0: the record ends with its last action.
EventEdit TrimEndEdit(const EventList& events);
// Within rows (all rows when empty): the pointer moves between two actions
// (clicks, keys, wheel turns) while no button is held go. Their waits go
// to the event before them, so every action keeps its time; a drag keeps
// its moves.
EventEdit DropMovesEdit(const EventList& events, const RowRanges& rows);

// What the editor's Insert puts in: one move, a click (button down, held
// for hold ms, up) or a key press (down, hold, up), at x, y or of the key
// with that virtual-key code, followed by a wait of wait ms.
enum class InsertKind { Move, LeftClick, RightClick, MiddleClick, KeyPress };
std::vector<RecordEvent> EventsToInsert(InsertKind kind, int16_t x, int16_t y, uint32_t key,
                                        uint32_t hold, uint32_t wait);
