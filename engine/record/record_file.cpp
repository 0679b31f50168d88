#include "engine/record/record_file.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/record/recorder_identity.h"
#include "platform/ansi_text.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"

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
        return Append(type, payload.constData(), uint64_t(payload.size()));
    }

    bool Append(uint32_t type, const char* payload, uint64_t payloadSize) {
        const uint64_t size = uint64_t(kChunkHeadSize) + payloadSize;
        if (uint64_t(length_) + size > UINT32_MAX - kBufferStep) return false;
        if (length_ + size > capacity_) {
            capacity_ = uint32_t((length_ + size + kBufferStep - 1) / kBufferStep * kBufferStep);
            buffer_.resize(capacity_, '\0');
        }
        PutU32(buffer_, length_, uint32_t(size));
        PutU32(buffer_, length_ + 4, type);
        if (payloadSize > 0)
            std::memcpy(buffer_.data() + length_ + 8, payload, size_t(payloadSize));
        length_ += uint32_t(size);
        ++chunks_;
        Update();
        return true;
    }

    // The file's bytes; the buffer is handed over, not copied.
    QByteArray Take() {
        buffer_.truncate(length_);
        return std::move(buffer_);
    }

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
    const QByteArray m = magic ? QByteArray(magic) : EngineIdentity().recordMagic.toLatin1();
    return m.leftJustified(4, '\0', true);
}

// The program the messages name: the one given, else this program.
QString ProgramOr(const char* program) {
    return program ? QString::fromUtf8(program) : EngineIdentity().programName;
}

// A chunk of the file: its head and all of its size.
struct Chunk {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t type = 0;
};

// Where a record's bytes come from: a block in memory or the file itself,
// so that a file is checked from its header and chunk heads before its
// bulk is read.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly n bytes at offset, which the caller has checked lie inside.
    virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

class BytesSource final : public RecordSource {
  public:
    explicit BytesSource(const QByteArray& bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return uint64_t(bytes_.size()); }
    bool ReadAt(uint64_t offset, void* out, size_t n) override {
        if (n > 0) std::memcpy(out, bytes_.constData() + offset, n);
        return true;
    }

  private:
    const QByteArray& bytes_;
};

class FileSource final : public RecordSource {
  public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t n) override {
        char* to = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got =
                ::pread(fd_, to, std::min<size_t>(n, size_t(1) << 30), off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // a read error, or the file shrank
            to += got;
            offset += uint64_t(got);
            n -= size_t(got);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_;
};

uint32_t LittleU32(const unsigned char* b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

std::optional<Chunk> ChunkAt(RecordSource& source, uint64_t offset) {
    const uint64_t total = source.Size();
    unsigned char head[kChunkHeadSize];
    if (offset + kChunkHeadSize > total || !source.ReadAt(offset, head, sizeof head))
        return std::nullopt;
    Chunk c{offset, LittleU32(head), LittleU32(head + 4)};
    if (c.size < kChunkHeadSize || offset + c.size > total) return std::nullopt;
    return c;
}

// The description chunk's payload: a single-byte string of older versions
// when the chunk is exactly its bytes up to the first zero plus that zero,
// else UTF-16LE up to its first NUL code unit.
QString DescriptionOf(const QByteArray& chunk) {
    const char* payload = chunk.constData();
    const qsizetype payloadSize = chunk.size();
    const void* zero = std::memchr(payload, 0, size_t(payloadSize));
    const qsizetype beforeZero =
        zero ? qsizetype(static_cast<const char*>(zero) - payload) : payloadSize;
    if (uint64_t(payloadSize) + kChunkHeadSize == uint64_t(beforeZero) + 9)
        return DecodeAnsi(payload, beforeZero);

    QString text;
    for (qsizetype i = 0; i + 1 < payloadSize; i += 2) {
        const char16_t u = char16_t(uint8_t(payload[i]) | (uint8_t(payload[i + 1]) << 8));
        if (u == 0) break;
        text.append(QChar(u));
    }
    return text;
}

// How the messages name the file: by its path, or "The record" for bytes
// that came from no file.
QString Named(const QString& path) {
    return path.isEmpty() ? QStringLiteral("The record") : QStringLiteral("'%1'").arg(path);
}

QString NotARecord(const QString& path, const char* program) {
    return QStringLiteral("%1 is not a record file of %2.").arg(Named(path), ProgramOr(program));
}

QString DamagedAt(const QString& path, uint64_t offset) {
    return QStringLiteral("%1 is damaged at offset %2 and can not be read.")
        .arg(Named(path))
        .arg(offset);
}

// Where the parts of a record lie in its bytes.
struct RecordLayout {
    Chunk text;    // the description's chunk
    Chunk events;  // the events' chunk
    uint64_t Count() const { return (events.size - kChunkHeadSize) / sizeof(RecordEvent); }
};

// The one check of a record's bytes, whichever way they are read (whole, or
// the events a block at a time): the header and the heads of the first
// three chunks, read from the source without its bulk. False with error set
// when the record cannot be read. What is wrong is told apart by the first
// chunk, the header text every record has right after the header: a file
// whose first chunk neither fits nor is a text chunk is no record at all (a
// text file named like one); a record's version is believed only then; a
// chunk that does not fit is damage at that chunk's offset.
bool LocateRecord(RecordSource& source, RecordLayout* layout, QString& error, const char* program,
                  const QString& path) {
    unsigned char header[kHeaderSize + kChunkHeadSize];
    const bool headerRead = source.Size() >= kHeaderSize && source.ReadAt(0, header, kHeaderSize);
    // The magic, length, capacity and chunk count are not examined, and the
    // first chunk is skipped whatever it holds.
    const std::optional<Chunk> first =
        headerRead ? ChunkAt(source, kHeaderSize) : std::optional<Chunk>();
    const bool textFirst = headerRead && source.Size() >= sizeof header &&
                           source.ReadAt(kHeaderSize, header + kHeaderSize, kChunkHeadSize) &&
                           LittleU32(header + kHeaderSize + 4) == kChunkText;
    if (!first && !textFirst) {
        error = NotARecord(path, program);
        return false;
    }
    const uint32_t version = LittleU32(header + 4);
    if (version > kVersion) {
        error = QString(
                    "Can not load %1: it was written in a newer version (%2) of the Mouse "
                    "Record File format. You may need to update %3 to the latest version.")
                    .arg(path.isEmpty() ? QStringLiteral("the record") : Named(path))
                    .arg(version)
                    .arg(ProgramOr(program));
        return false;
    }
    if (!first) {
        error = DamagedAt(path, kHeaderSize);
        return false;
    }
    const uint64_t textAt = first->offset + first->size;
    const std::optional<Chunk> text = ChunkAt(source, textAt);
    if (!text || text->type != kChunkText) {
        error = DamagedAt(path, textAt);
        return false;
    }
    const uint64_t listAt = text->offset + text->size;
    const std::optional<Chunk> list = ChunkAt(source, listAt);
    if (!list || list->type != kChunkEvents ||
        (list->size - kChunkHeadSize) % sizeof(RecordEvent) != 0) {
        error = DamagedAt(path, listAt);
        return false;
    }
    layout->text = *text;
    layout->events = *list;
    return true;
}

// The description, or false with error set when it cannot be read.
bool ReadDescription(RecordSource& source, const RecordLayout& layout, QString& description,
                     QString& error, const QString& path) {
    QByteArray textChunk(qsizetype(layout.text.size - kChunkHeadSize), Qt::Uninitialized);
    if (!source.ReadAt(layout.text.offset + kChunkHeadSize, textChunk.data(),
                       size_t(textChunk.size()))) {
        error = DamagedAt(path, layout.text.offset);
        return false;
    }
    description = DescriptionOf(textChunk);
    return true;
}

// Checks the record, then reads the description and the events, straight
// into a list of their exact size. The list and description given are
// replaced only on success.
bool ReadRecord(RecordSource& source, EventList& events, QString& description, QString& error,
                const char* program, const QString& path) {
    RecordLayout layout;
    if (!LocateRecord(source, &layout, error, program, path)) return false;
    QString text;
    EventList read;
    const size_t count = size_t(layout.Count());
    RecordEvent* data = read.Resize(int(count));
    if (!ReadDescription(source, layout, text, error, path)) return false;
    if (!source.ReadAt(layout.events.offset + kChunkHeadSize, data, count * sizeof(RecordEvent))) {
        error = DamagedAt(path, layout.events.offset);
        return false;
    }
    description = text;
    events.Swap(read);
    return true;
}

// Opens a record file for reading: only regular files, opened without
// waiting (a named pipe would wait for a writer); an empty file is one that
// cannot be opened. -1 with error set on failure.
int OpenRecordFile(const QString& path, uint64_t* size, QString& error) {
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        if (fd >= 0) ::close(fd);
        error = QString("Can not open file: '%1'").arg(path);
        return -1;
    }
    *size = uint64_t(st.st_size);
    return fd;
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
    // The events go from the list into the file's buffer with no copy in
    // between: saving a long recording needs about twice its size.
    if (!buffer.Append(kChunkText, headerText) ||
        !buffer.Append(kChunkText, Utf16Bytes(description) + QByteArray(2, '\0')) ||
        !buffer.Append(kChunkEvents, reinterpret_cast<const char*>(events.Data()), eventBytes) ||
        !buffer.Append(kChunkEnd, {})) {
        return std::nullopt;
    }
    return buffer.Take();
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
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) return std::nullopt;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray block;
    try {
        block = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return std::nullopt;
    }
    qsizetype got = 0;
    while (got < block.size()) {
        const ssize_t n = ::read(fd, block.data() + got, size_t(block.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (got <= 0) return std::nullopt;
    if (got < block.size()) block.truncate(got);  // the file shrank meanwhile
    return block;
}

bool ParseRecordFile(const QByteArray& bytes, EventList& events, QString& description,
                     QString& error, const char* program, const QString& path) {
    BytesSource source(bytes);
    return ReadRecord(source, events, description, error, program, path);
}

bool LoadRecordFile(const QString& path, EventList& events, QString& description, QString& error,
                    const char* program) {
    uint64_t size = 0;
    const int fd = OpenRecordFile(path, &size, error);
    if (fd < 0) return false;
    FileSource source(fd, size);
    bool ok = false;
    try {
        ok = ReadRecord(source, events, description, error, program, path);
    } catch (const std::bad_alloc&) {
        error = QString("Not enough memory to load the record '%1'.").arg(path);
    }
    ::close(fd);
    return ok;
}

RecordEventFile::~RecordEventFile() {
    Close();
}

void RecordEventFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    count_ = 0;
}

bool RecordEventFile::Open(const QString& path, QString& description, QString& error,
                           const char* program) {
    Close();
    uint64_t size = 0;
    const int fd = OpenRecordFile(path, &size, error);
    if (fd < 0) return false;
    FileSource source(fd, size);
    RecordLayout layout;
    QString text;
    if (!LocateRecord(source, &layout, error, program, path) ||
        !ReadDescription(source, layout, text, error, path)) {
        ::close(fd);
        return false;
    }
    description = text;
    fd_ = fd;
    first_ = layout.events.offset + kChunkHeadSize;
    count_ = layout.Count();
    return true;
}

size_t RecordEventFile::Read(uint64_t index, RecordEvent* out, size_t n) const {
    if (fd_ < 0 || index >= count_) return 0;
    n = size_t(std::min<uint64_t>(n, count_ - index));
    // The file may have shrunk since it was checked: what can be read is.
    char* to = reinterpret_cast<char*>(out);
    const size_t want = n * sizeof(RecordEvent);
    const uint64_t at = first_ + index * sizeof(RecordEvent);
    size_t got = 0;
    while (got < want) {
        const ssize_t r = ::pread(fd_, to + got, want - got, off_t(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    return got / sizeof(RecordEvent);
}
