#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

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
    // Empties the list and gives its memory back.
    void RemoveAll() { std::vector<RecordEvent>().swap(events_); }
    void Append(const RecordEvent& e) { events_.push_back(e); }
    RecordEvent& Last() { return events_.back(); }
    const RecordEvent& Last() const { return events_.back(); }
    int Count() const { return int(events_.size()); }
    bool IsEmpty() const { return events_.empty(); }
    RecordEvent& operator[](int i) { return events_[size_t(i)]; }
    const RecordEvent& operator[](int i) const { return events_[size_t(i)]; }
    const RecordEvent* Data() const { return events_.data(); }
    void Reserve(int n) { events_.reserve(size_t(n)); }
    // Makes the list exactly n events long and gives its storage, for a
    // reader to fill in place.
    RecordEvent* Resize(int n) {
        std::vector<RecordEvent>(size_t(n)).swap(events_);
        return events_.data();
    }
    void Swap(EventList& other) { events_.swap(other.events_); }

  private:
    std::vector<RecordEvent> events_;
};

// The text at the head of every record file (at most 55 characters, so it
// and its NUL fit the 112-byte field).
inline constexpr char16_t kRecordHeaderText[] = u"Velquin Mouse Record File, velquin.example";
static_assert(std::size(kRecordHeaderText) - 1 <= 55, "header text must fit its field");

// A magic or program of nullptr below is this program's own
// (EngineIdentity().recordMagic, EngineIdentity().programName); messages name the program.

// Writes a complete record file (creating or replacing it atomically: the
// record that was there survives a failed write). On failure returns false
// with *error (if given) set to the message for the caller to show:
// "Create file: '<path>' failed!" and, on the next line, the system's reason.
// The message names no program, so program is not used here.
bool SaveRecordFile(const QString& path, const QString& description, const EventList& events,
                    QString* error = nullptr, const char* magic = nullptr,
                    const char* program = nullptr);

// Reads a record file. On success replaces events and sets description; on
// failure returns false with error set to the message to show (the version
// message names program) and the list untouched. The header and chunk heads
// are checked before the bulk is read, and the events are read straight
// into the list, so a load needs little more memory than the file's size;
// when even that cannot be had, the message says so.
bool LoadRecordFile(const QString& path, EventList& events, QString& description, QString& error,
                    const char* program = nullptr);

// A record file kept open to read its events a block at a time, in place of
// loading them: what a repeat plays, so that a record's size costs no memory.
// Open checks the file exactly as LoadRecordFile does, with the same
// messages; the events are read afterwards, and a file that shrinks or fails
// meanwhile reads short, never outside what is there.
class RecordEventFile {
  public:
    RecordEventFile() = default;
    ~RecordEventFile();
    RecordEventFile(const RecordEventFile&) = delete;
    RecordEventFile& operator=(const RecordEventFile&) = delete;

    bool Open(const QString& path, QString& description, QString& error,
              const char* program = nullptr);
    void Close();
    // The number of events the file's events chunk holds.
    uint64_t Count() const { return count_; }
    // Reads up to n events from the index-th on into out; returns how many
    // were read (fewer at the end, or when the file can no longer be read).
    // Safe from any thread.
    size_t Read(uint64_t index, RecordEvent* out, size_t n) const;

  private:
    int fd_ = -1;
    uint64_t first_ = 0;  // file offset of the first event
    uint64_t count_ = 0;
};

// The whole file as one block; nothing when it cannot be opened or is empty.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// The bytes SaveRecordFile writes; nothing when the record is too large for
// the format's 32-bit sizes.
std::optional<QByteArray> BuildRecordFile(const QString& description, const EventList& events,
                                          const char* magic = nullptr);

// What LoadRecordFile does with the loaded bytes. Never reads outside them.
// The messages name path (when given) and what is wrong: "... is not a
// record file of <program>." when the file is too short for a header or its
// first chunk neither fits nor is a text chunk; a newer version when the
// version field is above ours (and the file is a record); "... is damaged at
// offset N and can not be read." for the first chunk (N the offset of its
// head) whose size is below 8 or runs past the end, or that is not the chunk
// expected there.
bool ParseRecordFile(const QByteArray& bytes, EventList& events, QString& description,
                     QString& error, const char* program = nullptr,
                     const QString& path = QString());
