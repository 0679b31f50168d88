#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <random>

#include "platform/version_info.h"

// The product version is read from the executable file itself; damaged and
// foreign files give no version and never a crash or a read past their end.

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Little pieces of ELF files in either byte order.
struct Bytes {
    bool big = false;
    QByteArray data;
    void Put(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (big ? width - 1 - i : i);
            data.append(char((v >> shift) & 0xFF));
        }
    }
    void PutAt(int pos, uint64_t v, int width) {
        Bytes b{big, {}};
        b.Put(v, width);
        data.replace(pos, width, b.data);
    }
    void Pad(int align) {
        while (data.size() % align) data.append('\0');
    }
};

QByteArray Note(bool big, const QByteArray& name, uint32_t type, const QByteArray& desc) {
    Bytes n{big, {}};
    n.Put(uint64_t(name.size() + 1), 4);
    n.Put(uint64_t(desc.size() + 1), 4);
    n.Put(type, 4);
    n.data += name + '\0';
    n.Pad(4);
    n.data += desc + '\0';
    n.Pad(4);
    return n.data;
}

// An ELF file whose only content is a note area, reached through a program
// header (PT_NOTE) or a section header (SHT_NOTE).
QByteArray MakeElf(bool is64, bool big, bool viaSection, const QByteArray& notes) {
    const int ehsize = is64 ? 64 : 52;
    const int entsize = viaSection ? (is64 ? 64 : 40) : (is64 ? 56 : 32);
    const int w = is64 ? 8 : 4;
    Bytes e{big, {}};
    e.data = QByteArray(
        "\x7f"
        "ELF",
        4);
    e.data += char(is64 ? 2 : 1);
    e.data += char(big ? 2 : 1);
    e.data += char(1);
    e.data.append(9, '\0');
    e.Put(2, 2);  // ET_EXEC
    e.Put(62, 2);
    e.Put(1, 4);
    e.Put(0, w);                                  // entry
    e.Put(viaSection ? 0 : uint64_t(ehsize), w);  // phoff
    e.Put(viaSection ? uint64_t(ehsize) : 0, w);  // shoff
    e.Put(0, 4);
    e.Put(uint64_t(ehsize), 2);
    e.Put(viaSection ? 0 : uint64_t(entsize), 2);
    e.Put(viaSection ? 0 : 1, 2);
    e.Put(viaSection ? uint64_t(entsize) : 0, 2);
    e.Put(viaSection ? 1 : 0, 2);
    e.Put(0, 2);
    const uint64_t noteAt = uint64_t(ehsize + entsize);
    const uint64_t size = uint64_t(notes.size());
    if (viaSection) {
        e.Put(0, 4);
        e.Put(7, 4);  // SHT_NOTE
        e.Put(2, w);  // SHF_ALLOC
        e.Put(0, w);
        e.Put(noteAt, w);
        e.Put(size, w);
        e.Put(0, 4);
        e.Put(0, 4);
        e.Put(4, w);
        e.Put(0, w);
    } else if (is64) {
        e.Put(4, 4);  // PT_NOTE
        e.Put(4, 4);
        e.Put(noteAt, 8);
        e.Put(0, 8);
        e.Put(0, 8);
        e.Put(size, 8);
        e.Put(size, 8);
        e.Put(4, 8);
    } else {
        e.Put(4, 4);
        e.Put(noteAt, 4);
        e.Put(0, 4);
        e.Put(0, 4);
        e.Put(size, 4);
        e.Put(size, 4);
        e.Put(4, 4);
        e.Put(4, 4);
    }
    return e.data + notes;
}

class VersionFiles : public ::testing::Test {
  protected:
    VersionInfo ReadBytes(const QByteArray& bytes) {
        const QString path = dir_.filePath(QString("f%1").arg(count_++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        return ReadVersionInfo(path);
    }
    QTemporaryDir dir_;
    int count_ = 0;
};

}  // namespace

TEST(VersionInfo, ReadsTheVersionOfTheBuiltProgram) {
    const VersionInfo v = ReadVersionInfo(kProgram);
    ASSERT_TRUE(v.valid) << kProgram.toStdString();
    EXPECT_EQ(v.text, VELQUIN_PRODUCT_VERSION);
    EXPECT_EQ(v.Dotted(), VELQUIN_PRODUCT_VERSION);
    EXPECT_EQ(v.parts[0], 1u);
    EXPECT_EQ(v.parts[1], 0u);
    EXPECT_EQ(v.parts[2], 0u);
    EXPECT_EQ(v.parts[3], 0u);
    EXPECT_EQ(ParseVersionInfo(ReadAll(kProgram)).Dotted(), VELQUIN_PRODUCT_VERSION);
}

// This test program is not built with a version note; the reader says so
// instead of inventing one.
TEST(VersionInfo, ProgramWithoutVersionNoteHasNoVersion) {
    const VersionInfo self = ProductVersion();
    EXPECT_FALSE(self.valid);
    EXPECT_EQ(self.Dotted(), QString());
    EXPECT_FALSE(ReadVersionInfo("/nonexistent/orrindel").valid);
    EXPECT_FALSE(ReadVersionInfo(VELQUIN_SOURCE_DIR "/README.md").valid);
}

TEST_F(VersionFiles, EveryClassByteOrderAndHeaderKind) {
    for (bool is64 : {true, false})
        for (bool big : {false, true})
            for (bool viaSection : {false, true}) {
                SCOPED_TRACE(testing::Message() << "64-bit " << is64 << " big-endian " << big
                                                << " section " << viaSection);
                const QByteArray notes =
                    Note(big, "GNU", 3, "buildid") + Note(big, "Velquin", 1, "3.3.4.6");
                const VersionInfo v = ReadBytes(MakeElf(is64, big, viaSection, notes));
                EXPECT_TRUE(v.valid);
                EXPECT_EQ(v.Dotted(), "3.3.4.6");
            }
}

TEST_F(VersionFiles, ForeignOrMalformedNotesGiveNoVersion) {
    struct Case {
        const char* name;
        QByteArray notes;
        bool found;  // a Velquin note is there (its text is kept)
    };
    const Case cases[] = {
        {"other name", Note(false, "Velquix", 1, "1.2.3.4"), false},
        {"other type", Note(false, "Velquin", 2, "1.2.3.4"), false},
        {"three parts", Note(false, "Velquin", 1, "1.2.3"), true},
        {"part too large", Note(false, "Velquin", 1, "1.65536.0.0"), true},
        {"not a number", Note(false, "Velquin", 1, "1.2.x.4"), true},
        {"empty part", Note(false, "Velquin", 1, "1..3.4"), true},
        {"largest parts", Note(false, "Velquin", 1, "65535.0.9.65535"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VersionInfo v = ReadBytes(MakeElf(true, false, false, c.notes));
        EXPECT_EQ(!v.text.isEmpty(), c.found);
        EXPECT_EQ(v.valid, QString(c.name) == "largest parts");
    }
}

// Sizes and offsets that point past the end of the file or wrap around.
TEST_F(VersionFiles, DamagedHeadersAreRejected) {
    const QByteArray good = MakeElf(true, false, false, Note(false, "Velquin", 1, "1.2.3.4"));
    ASSERT_TRUE(ReadBytes(good).valid);
    struct Case {
        const char* name;
        int pos, width;
        uint64_t value;
    };
    const uint64_t huge = ~uint64_t(0) - 7;
    const Case cases[] = {
        {"phoff past end", 32, 8, 1u << 20},
        {"phoff wraps", 32, 8, huge},
        {"phnum huge", 56, 2, 0xFFFF},
        {"phentsize tiny", 54, 2, 8},
        {"note offset past end", 64 + 8, 8, 4096},
        {"note offset wraps", 64 + 8, 8, huge},
        {"note size past end", 64 + 32, 8, 4096},
        {"note size wraps", 64 + 32, 8, huge},
        {"namesz huge", 120, 4, 0xFFFFFFFF},
        {"descsz huge", 124, 4, 0xFFFFFFFF},
        {"descsz past area", 124, 4, 64},
        {"bad class", 4, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b{false, good};
        b.PutAt(c.pos, c.value, c.width);
        EXPECT_FALSE(ReadBytes(b.data).valid);
    }
    EXPECT_FALSE(ReadBytes(QByteArray()).valid);
    EXPECT_FALSE(ReadBytes("\x7f"
                           "ELF")
                     .valid);
}

// The built program cut at every length up to the end of its version note,
// and randomly damaged copies of its first pages: never a crash, and no version
// from a file cut before the note.
TEST_F(VersionFiles, TruncatedAndDamagedProgram) {
    const QByteArray program = ReadAll(kProgram);
    ASSERT_GT(program.size(), 4096);
    const int noteAt = program.indexOf(QByteArray("Velquin\0", 8));
    ASSERT_GT(noteAt, 0);
    const int noteEnd = noteAt + 8 + 8;  // name, then "1.0.0.0\0"
    for (int len = 0; len < noteEnd; ++len) {
        const VersionInfo v = ReadBytes(program.left(len));
        ASSERT_FALSE(v.valid) << "cut at " << len;
    }
    EXPECT_TRUE(ReadBytes(program.left(noteEnd)).valid);

    std::mt19937 rng(12345);
    const QByteArray head = program.left(noteEnd + 256);
    for (int i = 0; i < 300; ++i) {
        QByteArray damaged = head;
        const int flips = 1 + int(rng() % 8);
        for (int k = 0; k < flips; ++k)
            damaged[int(rng() % uint32_t(noteEnd))] = char(rng() & 0xFF);
        const VersionInfo v = ReadBytes(damaged);
        EXPECT_LE(v.text.size(), 64);
    }
}
