#include "platform/version_info.h"

#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace {

constexpr char kNoteName[] = "Velquin";
constexpr uint32_t kNoteTypeVersion = 1;
constexpr uint32_t kPtNote = 4;
constexpr uint32_t kShtNote = 7;
// A note area larger than this is not ours and is not read.
constexpr uint64_t kMaxNoteArea = 1 << 20;
constexpr int kMaxVersionText = 64;
// Header tables larger than this are damaged (65535 entries of 256 bytes).
constexpr uint64_t kMaxTable = 16 << 20;

// Reads an ELF file (or its bytes in memory) through bounds-checked
// windows: every read names an offset and a length, and fails unless both
// lie inside the file.
class ElfReader {
  public:
    explicit ElfReader(const QString& path) : file_(path) {}
    explicit ElfReader(const QByteArray& bytes) : bytes_(&bytes) {}

    bool Open() {
        if (bytes_) {
            size_ = uint64_t(bytes_->size());
        } else {
            if (!file_.open(QIODevice::ReadOnly)) return false;
            size_ = uint64_t(file_.size());
        }
        QByteArray ident;
        if (!Read(0, 16, ident)) return false;
        if (std::memcmp(ident.constData(),
                        "\x7f"
                        "ELF",
                        4) != 0)
            return false;
        const int cls = ident[4], data = ident[5];
        if ((cls != 1 && cls != 2) || (data != 1 && data != 2)) return false;
        is64_ = cls == 2;
        big_ = data == 2;
        return true;
    }

    bool Read(uint64_t offset, uint64_t length, QByteArray& out) {
        if (offset > size_ || length > size_ - offset) return false;
        if (bytes_) {
            out = bytes_->mid(qsizetype(offset), qsizetype(length));
        } else {
            if (!file_.seek(qint64(offset))) return false;
            out = file_.read(qint64(length));
        }
        return uint64_t(out.size()) == length;
    }

    // Integers of the file's byte order from a buffer read before; pos is
    // checked against the buffer.
    uint64_t Uint(const QByteArray& b, int pos, int width) const {
        if (pos < 0 || width <= 0 || pos > b.size() - width) return 0;
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            const uint64_t byte = uint8_t(b[pos + (big_ ? i : width - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }

    bool is64() const { return is64_; }

  private:
    QFile file_;
    const QByteArray* bytes_ = nullptr;
    uint64_t size_ = 0;
    bool is64_ = false;
    bool big_ = false;
};

uint64_t AlignUp(uint64_t v, uint64_t a) {
    return (v + a - 1) / a * a;
}

// Four dot-separated decimal numbers, each at most 65535.
bool ParseParts(const QString& text, std::array<unsigned, 4>& parts) {
    const QStringList fields = text.split(QLatin1Char('.'));
    if (fields.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const QString& f = fields[i];
        if (f.isEmpty() || f.size() > 5) return false;
        for (QChar c : f)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        const unsigned n = f.toUInt();
        if (n > 0xFFFF) return false;
        parts[size_t(i)] = n;
    }
    return true;
}

// Looks through one note area (a PT_NOTE segment or an SHT_NOTE section)
// for the version note.
bool FindInNotes(ElfReader& elf, uint64_t offset, uint64_t size, uint64_t align, VersionInfo& out) {
    if (size == 0 || size > kMaxNoteArea) return false;
    QByteArray area;
    if (!elf.Read(offset, size, area)) return false;
    // Notes are 4-byte aligned; 64-bit areas aligned to 8 align their
    // fields to 8 (as .note.gnu.property does).
    const uint64_t a = align == 8 ? 8 : 4;
    uint64_t pos = 0;
    while (pos + 12 <= size) {
        const uint64_t namesz = elf.Uint(area, int(pos), 4);
        const uint64_t descsz = elf.Uint(area, int(pos + 4), 4);
        const uint64_t type = elf.Uint(area, int(pos + 8), 4);
        const uint64_t nameAt = pos + 12;
        const uint64_t descAt = nameAt + AlignUp(namesz, a);
        const uint64_t next = descAt + AlignUp(descsz, a);
        if (descAt > size || next > size || descsz > size - descAt) return false;
        const QByteArray name = area.mid(int(nameAt), int(namesz));
        if (type == kNoteTypeVersion && name == QByteArray(kNoteName, sizeof kNoteName)) {
            QByteArray desc = area.mid(int(descAt), int(descsz));
            const int nul = desc.indexOf('\0');
            if (nul >= 0) desc.truncate(nul);
            if (desc.size() > kMaxVersionText) return false;
            out.text = QString::fromLatin1(desc);
            out.valid = ParseParts(out.text, out.parts);
            return true;
        }
        if (next <= pos) return false;
        pos = next;
    }
    return false;
}

// Program headers first (present in every executable), then section
// headers (which survive in files whose segments were rearranged).
bool FindVersionNote(ElfReader& elf, VersionInfo& out) {
    const bool w = elf.is64();
    QByteArray eh;
    if (!elf.Read(0, w ? 64 : 52, eh)) return false;
    const uint64_t phoff = elf.Uint(eh, w ? 32 : 28, w ? 8 : 4);
    const uint64_t shoff = elf.Uint(eh, w ? 40 : 32, w ? 8 : 4);
    const uint64_t phentsize = elf.Uint(eh, w ? 54 : 42, 2);
    const uint64_t phnum = elf.Uint(eh, w ? 56 : 44, 2);
    const uint64_t shentsize = elf.Uint(eh, w ? 58 : 46, 2);
    const uint64_t shnum = elf.Uint(eh, w ? 60 : 48, 2);

    const uint64_t phMin = w ? 56 : 32;
    if (phoff != 0 && phnum != 0 && phentsize >= phMin) {
        QByteArray ph;
        if (phnum * phentsize <= kMaxTable && elf.Read(phoff, phnum * phentsize, ph)) {
            for (uint64_t i = 0; i < phnum; ++i) {
                const int at = int(i * phentsize);
                if (elf.Uint(ph, at, 4) != kPtNote) continue;
                const uint64_t off = elf.Uint(ph, at + (w ? 8 : 4), w ? 8 : 4);
                const uint64_t size = elf.Uint(ph, at + (w ? 32 : 16), w ? 8 : 4);
                const uint64_t align = elf.Uint(ph, at + (w ? 48 : 28), w ? 8 : 4);
                if (FindInNotes(elf, off, size, align, out)) return true;
            }
        }
    }
    const uint64_t shMin = w ? 64 : 40;
    if (shoff != 0 && shnum != 0 && shentsize >= shMin) {
        QByteArray sh;
        if (shnum * shentsize <= kMaxTable && elf.Read(shoff, shnum * shentsize, sh)) {
            for (uint64_t i = 0; i < shnum; ++i) {
                const int at = int(i * shentsize);
                if (elf.Uint(sh, at + 4, 4) != kShtNote) continue;
                const uint64_t off = elf.Uint(sh, at + (w ? 24 : 16), w ? 8 : 4);
                const uint64_t size = elf.Uint(sh, at + (w ? 32 : 20), w ? 8 : 4);
                const uint64_t align = elf.Uint(sh, at + (w ? 48 : 32), w ? 8 : 4);
                if (FindInNotes(elf, off, size, align, out)) return true;
            }
        }
    }
    return false;
}

}  // namespace

QString VersionInfo::Dotted() const {
    if (!valid) return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

namespace {

VersionInfo ReadWith(ElfReader& elf) {
    VersionInfo info;
    if (!elf.Open()) return info;
    if (!FindVersionNote(elf, info)) info = VersionInfo();
    return info;
}

}  // namespace

VersionInfo ReadVersionInfo(const QString& path) {
    ElfReader elf(path);
    return ReadWith(elf);
}

VersionInfo ParseVersionInfo(const QByteArray& bytes) {
    ElfReader elf(bytes);
    return ReadWith(elf);
}

VersionInfo ProductVersion() {
    static const VersionInfo self = ReadVersionInfo(QStringLiteral("/proc/self/exe"));
    return self;
}
