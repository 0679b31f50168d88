#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <cstring>

#include "engine/record/record_file.h"
#include "engine/record/record_text.h"
#include "frames/recorder/exit_status.h"
#include "frames/recorder/record_text_command.h"

namespace {

QByteArray U32(uint32_t v) {
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

QByteArray Chunk(uint32_t type, const QByteArray& payload) {
    return U32(uint32_t(8 + payload.size())) + U32(type) + payload;
}

QByteArray Utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray EventBytes(std::initializer_list<RecordEvent> events) {
    QByteArray b;
    for (const RecordEvent& e : events) b.append(reinterpret_cast<const char*>(&e), sizeof e);
    return b;
}

// A file put together by hand, not by the writer: magic, version and the
// header's fields as given, then the chunks.
QByteArray HandFile(const QByteArray& chunks, const char* magic = "ORRK", uint32_t version = 2,
                    uint32_t length = 0, uint32_t capacity = 0, uint32_t count = 4) {
    return QByteArray(magic, 4) + U32(version) + U32(length) + U32(capacity) + U32(count) + chunks;
}

QByteArray StandardHeaderChunk() {
    QByteArray field = Utf16(QString::fromUtf16(kRecordHeaderText));
    field.append(112 - field.size(), '\0');
    return Chunk(4, field);
}

EventList List(std::initializer_list<RecordEvent> events) {
    EventList list;
    for (const RecordEvent& e : events) list.Append(e);
    return list;
}

// Every kind, the kinds no program writes, the extremes of every field.
EventList EveryKind() {
    EventList list;
    for (uint16_t kind = 0; kind <= 10; ++kind)
        list.Append({kind, int16_t(kind * 10), int16_t(-kind), int16_t(kind == Wheel ? -120 : 0),
                     kind * 7u});
    list.Append({11, 1, 2, 3, 4});
    list.Append({65535, INT16_MIN, INT16_MAX, INT16_MIN, UINT32_MAX});
    list.Append({Move, INT16_MAX, INT16_MIN, 5, UINT32_MAX});      // a wheel delta on a move
    list.Append({KeyDown, int16_t(0x41), int16_t(1), -7, 0});      // a code above 16 bits
    list.Append({KeyUp, int16_t(0xFFFF), int16_t(0xFFFF), 0, 1});  // no name, all bits
    list.Append({KeyDown, '7', 0, 0, 2});                          // a digit key
    list.Append({Wheel, 0, 0, INT16_MAX, UINT32_MAX});
    return list;
}

QByteArray RoundTrip(const QByteArray& bytes, QByteArray* text = nullptr) {
    QString error;
    const std::optional<QByteArray> t = RecordFileToText(bytes, error, "Orrindel");
    EXPECT_TRUE(t) << error.toStdString();
    if (!t) return {};
    if (text) *text = *t;
    RecordTextError wrong;
    const std::optional<QByteArray> back = RecordTextToFile(*t, wrong, "ORRK");
    EXPECT_TRUE(back) << wrong.line << ": " << wrong.what.toStdString() << "\n" << t->toStdString();
    return back.value_or(QByteArray());
}

}  // namespace

// Records as the writer makes them: their text has no raw lines, and comes
// back to the same bytes.
TEST(RecordText, WrittenRecordsComeBackByteForByte) {
    const struct {
        const char* magic;
        QString description;
        EventList events;
    } cases[] = {
        {"ORRK", "", {}},
        {"CORV", "", EveryKind()},
        {"ORRK", "Line 1\r\nLine 2\r\n", EveryKind()},
        {"ORRK", "only LF\nand a lone CR\r", List({{Move, 1, 2, 0, 3}})},
        {"CORV", QString::fromUtf8("quote \" backslash \\ tab \t # not a comment \U0001F600 é"),
         EveryKind()},
        {"ORRK", QString(QChar(0xD800)) + QChar(1) + QChar(0x7F) + QChar(0x85) + "x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        const QByteArray bytes = *BuildRecordFile(c.description, c.events, c.magic);
        QByteArray text;
        EXPECT_EQ(RoundTrip(bytes, &text), bytes);
        for (const char* raw : {"\nlength", "\ncapacity", "\nchunks", "\nheader-chunk",
                                "\ndescription-bytes", "\ntail"})
            EXPECT_FALSE(text.contains(raw)) << raw << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QByteArray("magic ") + c.magic));
    }
}

// Files the writer would not make, but the reader takes: their bytes are
// kept by the raw lines.
TEST(RecordText, HandMadeFilesComeBackByteForByte) {
    const QByteArray events =
        Chunk(3, EventBytes({{Move, 10, 20, 0, 5}, {LeftDown, 10, 20, 0, 0}}));
    const QByteArray utf16 = Chunk(4, Utf16("Hi") + QByteArray(2, '\0'));
    const QByteArray end = Chunk(1, {});
    const QByteArray vectors[] = {
        HandFile(StandardHeaderChunk() + Chunk(4, QByteArray("Caf\xe9\0", 5)) + events + end,
                 "ORRK",
                 1),                                          // ANSI, v1
        HandFile(Chunk(7, "x") + utf16 + events, "CORV", 0),  // no end chunk
        HandFile(Chunk(4, {}) + utf16 + events + end + "trailing", "\0\xff?x", 2, 9, 9, 1),
        HandFile(StandardHeaderChunk() + Chunk(4, Utf16("A") + QByteArray("\0\0junk", 6)) +
                 Chunk(3, {}) + end),  // after NUL
        HandFile(StandardHeaderChunk() + Chunk(4, QByteArray("\0", 1)) + Chunk(3, {}) + end),
    };
    for (const QByteArray& bytes : vectors) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(RoundTrip(bytes), bytes);
    }
    // The files of the fuzzing corpus too.
    const QDir corpus(VELQUIN_SOURCE_DIR "/tests/fuzz/corpus/record_file");
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(RoundTrip(bytes), bytes);
    }
}

// A text written by hand, in the documented form, gives what the writer
// would write for the same record.
TEST(RecordText, HandWrittenTextGivesTheWritersBytes) {
    const QByteArray text =
        "# a comment\n"
        "magic CORV   # trailing comment\n"
        "description \"Log in\\r\\n\"\n"
        "description \"then \\\"buy\\\" \\u00e9\"\n"
        "\n"
        "  15 move 640 400\n"
        "   0 LeftDown 640 400\n"
        "  80 LeftUp 640 400 wheel=3\n"
        "  10 Wheel 640 400 -120\n"
        "  20 KeyDown Return\n"
        "  20 KeyUp 13\n"
        "  20 KeyDown a 65\n"
        "   0 KeyUp - 65\n"
        "   0 12 1 2 3\n";
    const EventList events = List({{Move, 640, 400, 0, 15},
                                   {LeftDown, 640, 400, 0, 0},
                                   {LeftUp, 640, 400, 3, 80},
                                   {Wheel, 640, 400, -120, 10},
                                   {KeyDown, 13, 0, 0, 20},
                                   {KeyUp, 13, 0, 0, 20},
                                   {KeyDown, 65, 0, 0, 20},
                                   {KeyUp, 65, 0, 0, 0},
                                   {12, 1, 2, 3, 0}});
    RecordTextError wrong;
    const std::optional<QByteArray> bytes = RecordTextToFile(text, wrong, "ORRK");
    ASSERT_TRUE(bytes) << wrong.line << ": " << wrong.what.toStdString();
    EXPECT_EQ(*bytes,
              *BuildRecordFile(QString::fromUtf8("Log in\r\nthen \"buy\" é"), events, "CORV"));
    // Without a magic line the program's own magic is taken; any blank
    // separates (once a form feed made the reader loop for ever).
    EXPECT_EQ(RecordTextToFile("1 Move 0 0\n", wrong, "ORRK")->left(4), "ORRK");
    EXPECT_EQ(RecordTextToFile("1\fMove\v0\xc2\xa0"
                               "0\r\n",
                               wrong, "ORRK"),
              RecordTextToFile("1 Move 0 0\n", wrong, "ORRK"));
}

TEST(RecordText, AWrongLineIsNamed) {
    const struct {
        QByteArray text;
        int line;
        const char* what;
    } cases[] = {
        {"magic ORRK\n10 Jump 1 2\n", 2, "unknown kind \"Jump\""},
        {"\n\n5 Move 1\n", 3, "y is missing"},
        {"5 Move 1 40000\n", 1, "y 40000 is out of range"},
        {"4294967296 Move 1 2\n", 1, "the delay 4294967296 is out of range"},
        {"5 Move 1 2 3\n", 1, "\"3\" is more than a Move event takes"},
        {"5 Wheel 1 2\n", 1, "the wheel delta is missing"},
        {"5 KeyDown Return 14\n", 1, "the key Return has the code 13, not 14"},
        {"5 KeyDown Enterr\n", 1, "unknown key \"Enterr\""},
        {"5 KeyDown -\n", 1, "needs its code"},
        {"description \"open\n", 1, "closing quote"},
        {"description \"a\\qb\"\n", 1, "unknown escape \\q"},
        {"description plain\n", 1, "one string in quotes"},
        {"1 Move 1 2\ndescription \"late\"\n", 2, "before the events"},
        {"colour blue\n", 1, "unknown line \"colour\""},
        {"version 3\n", 1, "version 3 cannot be read"},
        {"magic ORRKX\n", 1, "magic takes four letters"},
        {"1 Move 1 2\n1 Move \xff 2\n", 2, "not UTF-8"},
        {"description \"x\"\ndescription-bytes 4100\n", 2, "does not hold the description"},
        {"tail 4\n", 1, "hex digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RecordTextError wrong;
        EXPECT_FALSE(RecordTextToFile(c.text, wrong, "ORRK"));
        EXPECT_EQ(wrong.line, c.line);
        EXPECT_TRUE(wrong.what.contains(QString::fromUtf8(c.what))) << wrong.what.toStdString();
    }
    // What the reader refuses has no text; the reader's message says why.
    QString error, readerError, description;
    EventList events;
    EXPECT_FALSE(RecordFileToText("ORRK", error));
    EXPECT_FALSE(ParseRecordFile("ORRK", events, description, readerError));
    EXPECT_EQ(error, readerError);
    EXPECT_FALSE(error.isEmpty());
}

// --import writes atomically, never over a record without --force, and
// nothing at all from a wrong text.
TEST(RecordText, ImportCommand) {
    QTemporaryDir dir;
    const QString text = dir.filePath("rec.txt");
    const QString record = dir.filePath("rec.orrk");
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QByteArray good = *BuildRecordFile("d", List({{Move, 1, 2, 0, 3}}), "ORRK");

    put(text, "description \"d\"\n3 Move 1 2\n");
    EXPECT_EQ(RunRecordTextCommand({"--import", text, record}), ExitStatus::Finished);
    EXPECT_EQ(read(record), good);

    put(text, "description \"e\"\n3 Move 1 2\n");
    EXPECT_EQ(RunRecordTextCommand({"--import", text, record}), ExitStatus::TextNotConverted);
    EXPECT_EQ(read(record), good);
    EXPECT_EQ(RunRecordTextCommand({"--import", "--force", text, record}), ExitStatus::Finished);
    EXPECT_EQ(read(record), *BuildRecordFile("e", List({{Move, 1, 2, 0, 3}}), "ORRK"));

    put(text, "3 Move 1 2\n3 Move 1\n");
    const QString fresh = dir.filePath("fresh.orrk");
    EXPECT_EQ(RunRecordTextCommand({"--import", text, fresh, "--force"}),
              ExitStatus::TextNotConverted);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"rec.orrk", "rec.txt"}));

    EXPECT_EQ(RunRecordTextCommand({"--import", text}), ExitStatus::InvalidArguments);
    EXPECT_EQ(RunRecordTextCommand({"--export"}), ExitStatus::InvalidArguments);
    EXPECT_EQ(RunRecordTextCommand({"--export", dir.filePath("none.orrk")}),
              ExitStatus::RecordNotLoaded);
    EXPECT_FALSE(RunRecordTextCommand({"<r 3>", "rec.orrk"}));
}
