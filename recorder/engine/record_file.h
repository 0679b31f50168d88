#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

// What kind of input a recorded event is.
enum EventKind : uint16_t {
    Move = 0,
    LeftDown = 1,
    LeftUp = 2,
    MiddleDown = 3,
    MiddleUp = 4,
    RightDown = 5,
    RightUp = 6,
    Wheel = 7,
    KeyDown = 8,
    KeyUp = 9,
    NoEvent = 10,  // only inside the replay optimiser: an empty pending move
};

// One recorded event, byte for byte as stored in record files (little-endian,
// no padding). For key events x holds the low and y the high 16 bits of the
// virtual-key code. delay is the gap to the next event in milliseconds.
#pragma pack(push, 1)
struct RecordEvent {
    uint16_t kind = Move;
    int16_t x = 0;
    int16_t y = 0;
    int16_t wheel = 0;
    uint32_t delay = 0;
};
#pragma pack(pop)
static_assert(sizeof(RecordEvent) == 12, "RecordEvent must be 12 bytes");

// The ordered, contiguous list of one record's events.
class EventList {
public:
    void RemoveAll() { events_.clear(); }
    void Append(const RecordEvent& e) { events_.push_back(e); }
    RecordEvent& Last() { return events_.back(); }
    const RecordEvent& Last() const { return events_.back(); }
    int Count() const { return int(events_.size()); }
    bool IsEmpty() const { return events_.empty(); }
    RecordEvent& operator[](int i) { return events_[size_t(i)]; }
    const RecordEvent& operator[](int i) const { return events_[size_t(i)]; }
    const RecordEvent* Data() const { return events_.data(); }
    void Reserve(int n) { events_.reserve(size_t(n)); }

private:
    std::vector<RecordEvent> events_;
};

// Writes a complete record file (creating or replacing it atomically: the
// record that was there survives a failed write). On failure shows its
// message box and returns false. magic is "ORRK" for Orrindel's files.
bool SaveRecordFile(const QString& path, const QString& description, const EventList& events,
                    QWidget* parent = nullptr, const char* magic = "ORRK");

// Reads a record file. On success replaces events and sets description; on
// failure returns false with error set to the message to show.
bool LoadRecordFile(const QString& path, EventList& events, QString& description,
                    QString& error);

// The whole file as one block; nothing when it cannot be opened or is empty.
std::optional<QByteArray> ReadWholeFile(const QString& path);
