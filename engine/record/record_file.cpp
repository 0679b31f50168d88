#include "engine/record/record_file.h"

#include <QFile>
#include <QFileInfo>

#include <bit>
#include <cstring>
#include <new>

#include "engine/record/recorder_identity.h"
#include "platform/ansi_text.h"
#include "platform/atomic_file.h"

// Events move between files and lists as raw 12-byte copies.
static_assert(std::endian::native == std::endian::little, "record files are little-endian");

namespace {

constexpr uint32_t kVersion = 2;
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kChunkHeadSize = 8;
constexpr uint32_t kBufferStep = 4096;
constexpr uint32_t kHeaderTextField = 112;

constexpr uint32_t kChunkEnd = 1;
constexpr uint32_t kChunkEvents = 3;
constexpr uint32_t kChunkText = 4;

uint32_t U32At(const QByteArray& b, uint64_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[qsizetype(at) + i]);
    return v;
}

void PutU32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The writer's buffer: grows in steps of 4096 bytes, keeps its header's
// length, capacity and chunk count up to date.
class RecordBuffer {
  public:
    explicit RecordBuffer(const char* magic) : buffer_(kBufferStep, '\0') {
        std::memcpy(buffer_.data(), magic, 4);
        PutU32(buffer_, 4, kVersion);
        Update();
    }

    bool Append(uint32_t type, const QByteArray& payload) {
        const uint64_t size = uint64_t(kChunkHeadSize) + uint64_t(payload.size());
        if (uint64_t(length_) + size > UINT32_MAX - kBufferStep) return false;
        if (length_ + size > capacity_) {
            capacity_ = uint32_t((length_ + size + kBufferStep - 1) / kBufferStep * kBufferStep);
            buffer_.resize(capacity_, '\0');
        }
        PutU32(buffer_, length_, uint32_t(size));
        PutU32(buffer_, length_ + 4, type);
        if (!payload.isEmpty())
            std::memcpy(buffer_.data() + length_ + 8, payload.data(), payload.size());
        length_ += uint32_t(size);
        ++chunks_;
        Update();
        return true;
    }

    QByteArray Bytes() const { return buffer_.left(length_); }

  private:
    void Update() {
        PutU32(buffer_, 8, length_);
        PutU32(buffer_, 12, capacity_);
        PutU32(buffer_, 16, chunks_);
    }

    QByteArray buffer_;
    uint32_t length_ = kHeaderSize;
    uint32_t capacity_ = kBufferStep;
    uint32_t chunks_ = 0;
};

QByteArray Utf16Bytes(const QString& text) {
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[2 * i] = char(text[i].unicode() & 0xFF);
        out[2 * i + 1] = char(text[i].unicode() >> 8);
    }
    return out;
}

// The magic written: the one given, else the program's; always 4 bytes.
QByteArray MagicOr(const char* magic) {
    const QByteArray m = magic ? QByteArray(magic) : Identity().recordMagic.toLatin1();
    return m.leftJustified(4, '\0', true);
}

// The program the messages name: the one given, else this program.
QString ProgramOr(const char* program) {
    return program ? QString::fromUtf8(program) : Identity().programName;
}

// A chunk inside the loaded bytes: its head and all of its size.
struct Chunk {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t type = 0;
};

std::optional<Chunk> ChunkAt(const QByteArray& bytes, uint64_t offset) {
    const uint64_t total = uint64_t(bytes.size());
    if (offset + kChunkHeadSize > total) return std::nullopt;
    Chunk c{offset, U32At(bytes, offset), U32At(bytes, offset + 4)};
    if (c.size < kChunkHeadSize || offset + c.size > total) return std::nullopt;
    return c;
}

// The description chunk's payload: a single-byte string of older versions
// when the chunk is exactly its bytes up to the first zero plus that zero,
// else UTF-16LE up to its first NUL code unit.
QString DescriptionOf(const QByteArray& bytes, const Chunk& c) {
    const char* payload = bytes.constData() + c.offset + kChunkHeadSize;
    const qsizetype payloadSize = qsizetype(c.size - kChunkHeadSize);
    const void* zero = std::memchr(payload, 0, size_t(payloadSize));
    const qsizetype beforeZero =
        zero ? qsizetype(static_cast<const char*>(zero) - payload) : payloadSize;
    if (uint64_t(c.size) == uint64_t(beforeZero) + 9) return DecodeAnsi(payload, beforeZero);

    QString text;
    for (qsizetype i = 0; i + 1 < payloadSize; i += 2) {
        const char16_t u = char16_t(uint8_t(payload[i]) | (uint8_t(payload[i + 1]) << 8));
        if (u == 0) break;
        text.append(QChar(u));
    }
    return text;
}

}  // namespace

std::optional<QByteArray> BuildRecordFile(const QString& description, const EventList& events,
                                          const char* magic) {
    RecordBuffer buffer(MagicOr(magic).constData());

    QByteArray headerText(kHeaderTextField, '\0');
    const QByteArray text = Utf16Bytes(QString::fromUtf16(kRecordHeaderText));
    std::memcpy(headerText.data(), text.constData(), size_t(text.size()));

    const uint64_t eventBytes = uint64_t(events.Count()) * sizeof(RecordEvent);
    if (eventBytes > UINT32_MAX) return std::nullopt;
    QByteArray eventPayload;
    try {
        eventPayload =
            QByteArray(reinterpret_cast<const char*>(events.Data()), qsizetype(eventBytes));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    if (!buffer.Append(kChunkText, headerText) ||
        !buffer.Append(kChunkText, Utf16Bytes(description) + QByteArray(2, '\0')) ||
        !buffer.Append(kChunkEvents, eventPayload) || !buffer.Append(kChunkEnd, {})) {
        return std::nullopt;
    }
    return buffer.Bytes();
}

bool SaveRecordFile(const QString& path, const QString& description, const EventList& events,
                    QString* error, const char* magic, const char* /*program*/) {
    std::optional<QByteArray> bytes;
    QString reason;
    try {
        bytes = BuildRecordFile(description, events, magic);
        if (!bytes) reason = QString("The record is too large for a record file");
    } catch (const std::bad_alloc&) {
        reason = QString("Not enough memory");
    }
    // Written beside the old file and renamed over it, so a failed save never
    // destroys the record that was there.
    if (bytes && WriteFileAtomically(path, *bytes, &reason)) return true;
    // The system's reason says what to do about it (a read-only folder, a
    // full disk, a name too long); the program never needs root to save.
    if (error) *error = QString("Create file: '%1' failed!\n%2.").arg(path, reason);
    return false;
}

std::optional<QByteArray> ReadWholeFile(const QString& path) {
    // Only regular files: opening a named pipe would wait for a writer.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    if (size <= 0) return std::nullopt;
    QByteArray block;
    try {
        block = QByteArray(qsizetype(size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const qint64 read = file.read(block.data(), size);
    if (read <= 0) return std::nullopt;
    if (read < size) block.truncate(qsizetype(read));  // the file shrank meanwhile
    return block;
}

bool ParseRecordFile(const QByteArray& bytes, EventList& events, QString& description,
                     QString& error, const char* program) {
    const QString invalid = "Invalid file format.";
    if (bytes.size() < qsizetype(kHeaderSize)) {
        error = invalid;
        return false;
    }
    if (U32At(bytes, 4) > kVersion) {
        error = QString(
                    "Can not load this version of Mouse Record File. You may need to update "
                    "%1 to the latest version.")
                    .arg(ProgramOr(program));
        return false;
    }
    // The magic, length, capacity and chunk count are not examined, and the
    // first chunk is skipped whatever it holds.
    const std::optional<Chunk> first = ChunkAt(bytes, kHeaderSize);
    const std::optional<Chunk> text =
        first ? ChunkAt(bytes, first->offset + first->size) : std::nullopt;
    if (!text || text->type != kChunkText) {
        error = invalid;
        return false;
    }
    description = DescriptionOf(bytes, *text);

    const std::optional<Chunk> list = ChunkAt(bytes, text->offset + text->size);
    if (!list || list->type != kChunkEvents ||
        (list->size - kChunkHeadSize) % sizeof(RecordEvent) != 0) {
        error = invalid;
        return false;
    }
    const int count = int((list->size - kChunkHeadSize) / sizeof(RecordEvent));
    const char* data = bytes.constData() + list->offset + kChunkHeadSize;
    events.RemoveAll();
    events.Reserve(count);
    for (int i = 0; i < count; ++i) {
        RecordEvent e;
        std::memcpy(&e, data + size_t(i) * sizeof(RecordEvent), sizeof(RecordEvent));
        events.Append(e);
    }
    return true;
}

bool LoadRecordFile(const QString& path, EventList& events, QString& description, QString& error,
                    const char* program) {
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes) {
        error = QString("Can not open file: '%1'").arg(path);
        return false;
    }
    return ParseRecordFile(*bytes, events, description, error, program);
}
