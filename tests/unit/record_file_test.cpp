#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/record/record_file.h"
#include "frames/recorder/save_record.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scripted_message_boxes.h"
#include "ui/message_box.h"

namespace {

// The messages of bytes that came from no file.
const QString kNotARecord = "The record is not a record file of Orrindel.";
QString Damaged(int offset) {
    return QString("The record is damaged at offset %1 and can not be read.").arg(offset);
}
QString Newer(uint32_t version) {
    return QString(
               "Can not load the record: it was written in a newer version (%1) of the Mouse "
               "Record File format. You may need to update Orrindel to the latest version.")
        .arg(version);
}
// Where the hand-made files' chunks begin: the header text, the
// description, and (after a 2-byte description) the events.
constexpr int kTextAt = 20;
constexpr int kDescAt = 140;
constexpr int kEventsAt = 150;

QByteArray U32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray Chunk(uint32_t type, const QByteArray& payload, int sizeDelta = 0) {
    return U32(uint32_t(8 + payload.size() + sizeDelta)) + U32(type) + payload;
}

QByteArray EventBytes(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i) {
        RecordEvent e{uint16_t(i % 11), int16_t(i), int16_t(-i), int16_t(i * 120), uint32_t(i * 7)};
        b.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return b;
}

// A file made by hand: header, a header-text chunk, then the given chunks.
QByteArray HandFile(const QByteArray& chunks, uint32_t version = 2, const char* magic = "ORRK") {
    return QByteArray(magic, 4) + U32(version) + U32(0) + U32(0) + U32(4) +
           Chunk(4, QByteArray(112, 'h')) + chunks;
}

struct Loaded {
    bool ok = false;
    EventList events;
    QString description;
    QString error;
};

// path: the file the messages name (none: "The record").
Loaded Parse(const QByteArray& bytes, const QString& path = QString()) {
    Loaded l;
    l.events.Append(RecordEvent{9, 9, 9, 9, 9});  // must stay on failure
    l.ok = ParseRecordFile(bytes, l.events, l.description, l.error, nullptr, path);
    return l;
}

EventList Events(int n) {
    EventList list;
    const QByteArray b = EventBytes(n);
    for (int i = 0; i < n; ++i) {
        RecordEvent e;
        std::memcpy(&e, b.constData() + 12 * i, 12);
        list.Append(e);
    }
    return list;
}

uint32_t U32At(const QByteArray& b, int at) {
    uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

}  // namespace

// Sizes, capacities and chunk layout of what the writer produces.
TEST(RecordFile, WriterLayout) {
    const struct {
        int events;
        QString description;
        uint32_t length;
        uint32_t capacity;
    } cases[] = {
        {0, "", 166, 4096},
        {1, "", 178, 4096},
        {330, "", 4126, 8192},
        {327, "", 4090, 4096},
        {327, "abc", 4096, 4096},  // a sum that is a multiple of 4096 stays
        {2, "Line 1\r\nLine 2", 166 + 24 + 28, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        const QByteArray b = *BuildRecordFile(c.description, Events(c.events));
        ASSERT_EQ(uint32_t(b.size()), c.length);
        EXPECT_EQ(b.left(4), "ORRK");
        EXPECT_EQ(U32At(b, 4), 2u);
        EXPECT_EQ(U32At(b, 8), c.length);
        EXPECT_EQ(U32At(b, 12), c.capacity);
        EXPECT_EQ(U32At(b, 16), 4u);
        EXPECT_EQ(U32At(b, 20), 120u);
        EXPECT_EQ(U32At(b, 24), 4u);
        const QString header =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 28));
        EXPECT_EQ(header, QString::fromUtf16(kRecordHeaderText));
        EXPECT_TRUE(header.startsWith("Velquin Mouse Record File, "));
        EXPECT_EQ(b.mid(28 + 2 * header.size(), 112 - 2 * header.size()),
                  QByteArray(112 - 2 * header.size(), '\0'));
        const int descSize = 2 * int(c.description.size()) + 10;
        EXPECT_EQ(U32At(b, 140), uint32_t(descSize));
        EXPECT_EQ(U32At(b, 140 + descSize), uint32_t(12 * c.events + 8));
        EXPECT_EQ(U32At(b, 144 + descSize), 3u);
        EXPECT_EQ(b.mid(148 + descSize, 12 * c.events), EventBytes(c.events));
        EXPECT_EQ(b.right(8), U32(8) + U32(1));
    }
    // An empty description is a 10-byte chunk holding one NUL code unit.
    const QByteArray empty = *BuildRecordFile("", Events(0));
    EXPECT_EQ(empty.mid(140, 10), Chunk(4, QByteArray(2, '\0')));
    EXPECT_EQ(BuildRecordFile("", Events(1), "CORV")->left(4), "CORV");
}

TEST(RecordFile, WriteThenReadGivesTheSameRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Rec.orrk");
    const QString description = QString::fromUtf8("Zoë's record\r\nsecond line \U0001F600");
    ASSERT_TRUE(SaveRecordFile(path, description, Events(500)));
    EventList events;
    QString text, error;
    ASSERT_TRUE(LoadRecordFile(path, events, text, error)) << error.toStdString();
    EXPECT_EQ(text, description);
    ASSERT_EQ(events.Count(), 500);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(events.Data()), 12 * 500), EventBytes(500));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), *BuildRecordFile(description, Events(500)));
}

TEST(RecordFile, VersionsMagicAndEventChunks) {
    const QByteArray desc = Chunk(4, QByteArray(2, '\0'));
    const QByteArray tail = Chunk(3, EventBytes(2)) + Chunk(1, {});
    for (uint32_t version : {0u, 1u, 2u}) {
        SCOPED_TRACE(version);
        Loaded l = Parse(HandFile(desc + tail, version));
        EXPECT_TRUE(l.ok);
        EXPECT_EQ(l.events.Count(), 2);
    }
    for (uint32_t version : {3u, 0x80000000u, 0xFFFFFFFFu}) {
        Loaded l = Parse(HandFile(desc + tail, version));
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.error, Newer(version));
        EXPECT_EQ(l.events.Count(), 1);
    }
    QString error;
    EventList events;
    QString d;
    EXPECT_FALSE(ParseRecordFile(HandFile(desc + tail, 3), events, d, error, "Corvane"));
    EXPECT_TRUE(error.contains("update Corvane"));

    EXPECT_TRUE(Parse(HandFile(desc + tail, 2, "CORV")).ok);
    EXPECT_TRUE(Parse(HandFile(desc + tail, 2, "\0\xff?x")).ok);
    // Nothing after the event chunk is read; no end chunk is needed.
    EXPECT_TRUE(Parse(HandFile(desc + Chunk(3, {}))).ok);

    // Event chunk sizes 8 and 20 hold 0 and 1 events; 21 is not a whole event.
    const struct {
        QByteArray chunk;
        bool ok;
        int count;
    } sizes[] = {
        {Chunk(3, {}), true, 0},
        {Chunk(3, EventBytes(1)), true, 1},
        {Chunk(3, EventBytes(1) + "x"), false, 1},
        {Chunk(2, EventBytes(1)), false, 1},  // not an event chunk
    };
    for (const auto& s : sizes) {
        Loaded l = Parse(HandFile(desc + s.chunk + Chunk(1, {})));
        EXPECT_EQ(l.ok, s.ok);
        EXPECT_EQ(l.events.Count(), s.count);
        EXPECT_EQ(l.error, s.ok ? QString() : Damaged(kEventsAt));
    }
    // The second chunk is not text.
    EXPECT_EQ(Parse(HandFile(Chunk(3, {}) + tail)).error, Damaged(kDescAt));
}

// Older files hold a single-byte description; the chunk size tells which.
TEST(RecordFile, DescriptionEncodings) {
    const QByteArray events = Chunk(3, {});
    const struct {
        QByteArray payload;
        QString text;
    } cases[] = {
        {QByteArray("A\0", 2), "A"},      // size 10 = 1 + 9: ANSI
        {QByteArray("A\0\0\0", 4), "A"},  // the writer's "A", size 12: UTF-16
        {QByteArray("\0\0", 2), ""},      // empty UTF-16, since 0 + 9 is not 10
        {QByteArray("\0", 1), ""},        // empty ANSI, size 9
        {QByteArray("Caf\xe9 \x80\x93\0", 8), QString::fromUtf8("Café €“")},  // Windows-1252
        {QByteArray("A\0B\0\0\0junk", 10), "AB"},  // UTF-16 up to its first NUL
        {QByteArray("A\0B", 3), "A"},              // odd size, no NUL
        {QByteArray(), ""},                        // size 8: nothing at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.toHex().toStdString());
        Loaded l = Parse(HandFile(Chunk(4, c.payload) + events));
        EXPECT_TRUE(l.ok);
        EXPECT_EQ(l.description, c.text);
    }
}

// Truncated and lying files: the offset of the first chunk that does not
// fit, "not a record" when even the first chunk's head is missing or makes no
// sense, never a read outside the loaded bytes (the ASan build checks the
// last part).
TEST(RecordFile, DamagedFiles) {
    const QByteArray good = *BuildRecordFile("desc", Events(3));
    // The header text (120 bytes), the description (8 + 10), the events.
    const int descAt = 140, eventsAt = 158;
    for (int n = 1; n < good.size() - 8; ++n) {  // cut anywhere before the end chunk
        SCOPED_TRACE(n);
        // A copy of exactly n bytes, so a read past them is a heap overflow.
        const QByteArray cut(good.constData(), n);
        Loaded l = Parse(cut);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.error, n < 28         ? kNotARecord
                           : n < descAt   ? Damaged(kTextAt)
                           : n < eventsAt ? Damaged(descAt)
                                          : Damaged(eventsAt));
        EXPECT_EQ(l.events.Count(), 1);
    }
    const QByteArray desc = Chunk(4, QByteArray(2, '\0'));
    const struct {
        QByteArray bytes;
        QString error;
    } lying[] = {
        {HandFile(Chunk(4, "xx", 1000) + Chunk(3, {})), Damaged(kDescAt)},   // text past the end
        {HandFile(Chunk(4, "xx", -3) + Chunk(3, {})), Damaged(kDescAt)},     // text size below 8
        {HandFile(desc + Chunk(3, EventBytes(2), 12)), Damaged(kEventsAt)},  // events past the end
        {HandFile(desc + Chunk(3, {}, -8)), Damaged(kEventsAt)},             // event chunk size 0
        {HandFile(desc + Chunk(3, {}, -4)), Damaged(kEventsAt)},             // event chunk size 4
        {HandFile(desc + Chunk(3, EventBytes(1), 0xFFFFFFF0u)), Damaged(kEventsAt)},  // wrapping
        {HandFile(Chunk(4, {}, 0xFFFFFFFFu - 8)), Damaged(kDescAt)},
        // A header text chunk of size 7.
        {QByteArray("ORRK") + U32(2) + U32(0) + U32(0) + U32(4) + U32(7) + U32(4),
         Damaged(kTextAt)},
        {QByteArray("ORRK") + U32(2) + U32(0) + U32(0) + U32(4), kNotARecord},  // header only
        // Text in a file named like a record: its "version" field is no version.
        {QByteArray("hello, this is a text file and not a record at all\n"), kNotARecord},
    };
    for (const auto& c : lying) {
        SCOPED_TRACE(c.bytes.toHex().left(200).toStdString());
        Loaded l = Parse(QByteArray(c.bytes.constData(), c.bytes.size()));
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(l.events.Count(), 1);
    }
}

TEST(RecordFile, MissingAndEmptyFiles) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.orrk");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString pipe = dir.filePath("pipe.orrk");
    ASSERT_EQ(QProcess::execute("mkfifo", {pipe}), 0);
    for (const QString& path : {dir.filePath("missing.orrk"), empty, dir.path(), pipe}) {
        EventList events;
        events.Append({});
        QString d, error;
        EXPECT_FALSE(LoadRecordFile(path, events, d, error));
        EXPECT_EQ(error, "Can not open file: '" + path + "'");
        EXPECT_EQ(events.Count(), 1);
        EXPECT_FALSE(ReadWholeFile(path));
        RecordEventFile file;
        QString fileError;
        EXPECT_FALSE(file.Open(path, d, fileError));
        EXPECT_EQ(fileError, error);
    }
}

// A save that cannot be written shows its message and leaves the old
// record as it was; a save over an old record replaces it whole.
TEST(RecordFile, FailedSaveKeepsTheOldRecord) {
    const ScopedOverride boxes(&SetMessageBoxHandler, ScriptedMessageBoxes::Handler());
    ScriptedMessageBoxes::Clear();
    QTemporaryDir dir;
    const QString path = dir.filePath("Rec.orrk");
    ASSERT_TRUE(SaveRecordFile(path, "old", Events(2)));
    const QByteArray old = *ReadWholeFile(path);

    // A read-only record cannot be replaced (a failure that holds for root
    // as well, unlike an unwritable folder).
    QFile::setPermissions(path, QFile::ReadOwner);
    QString error;
    EXPECT_FALSE(SaveRecordFile(path, "new", Events(5), &error));
    EXPECT_EQ(*ReadWholeFile(path), old);
    // The message says why, in the system's words.
    EXPECT_EQ(error, "Create file: '" + path + "' failed!\nPermission denied.");
    // The window that saves shows that text in a box with an OK button.
    EXPECT_FALSE(SaveRecordOrTell(nullptr, path, "new", Events(5)));
    EXPECT_EQ(*ReadWholeFile(path), old);
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), error);
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].buttons, MbButtons::Ok);

    const QString nowhere = dir.filePath("no/such/folder/Rec.corv");
    EXPECT_FALSE(SaveRecordFile(nowhere, "new", Events(1), &error, "CORV", "Corvane"));
    EXPECT_EQ(error, "Create file: '" + nowhere + "' failed!\nNo such file or directory.");

    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(SaveRecordFile(path, "new", Events(5)));
    EXPECT_EQ(*ReadWholeFile(path), *BuildRecordFile("new", Events(5)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rec.orrk"});
}

namespace {

// Bytes this process has read from files so far (rchar of /proc/self/io).
qint64 BytesRead() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A file of size bytes that starts with head; the rest reads as zeros and
// takes no room on the disk.
QString SparseFile(const QTemporaryDir& dir, const char* name, const QByteArray& head,
                   qint64 size) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    EXPECT_TRUE(f.resize(size));
    return path;
}

const char kLimitEnv[] = "VELQUIN_RECORD_UNDER_LIMIT";

}  // namespace

// A 2 GB file of zeros, or one whose chunk sizes run past its end, is refused
// from its header and chunk heads: the bulk of the file is never read.
TEST(RecordFile, HugeDamagedFilesAreRefusedFromTheirHeads) {
    QTemporaryDir dir;
    const qint64 twoGb = qint64(2) << 30;
    const QByteArray desc = Chunk(4, QByteArray(2, '\0'));
    const QString files[] = {
        SparseFile(dir, "zeros.orrk", {}, twoGb),
        // The events claim 4 GB where the file holds 2.
        SparseFile(dir, "short.orrk", HandFile(desc + U32(0xFFFFFFF8u) + U32(3)), twoGb),
        // The events chunk is no whole number of events.
        SparseFile(dir, "odd.orrk", HandFile(desc + U32(uint32_t(twoGb - 200)) + U32(3)), twoGb),
    };
    const QString errors[] = {
        "'" + files[0] + "' is not a record file of Orrindel.",
        "'" + files[1] + "' is damaged at offset 150 and can not be read.",
        "'" + files[2] + "' is damaged at offset 150 and can not be read.",
    };
    for (int i = 0; i < 3; ++i) {
        const QString& path = files[i];
        SCOPED_TRACE(path.toStdString());
        EventList events;
        events.Append({});
        QString d, error;
        const qint64 before = BytesRead();
        EXPECT_FALSE(LoadRecordFile(path, events, d, error));
        EXPECT_LT(BytesRead() - before, 64 * 1024);
        EXPECT_EQ(error, errors[i]);
        EXPECT_EQ(events.Count(), 1);
    }
}

// The reader of files on disk gives what the reader of bytes gives, for
// damaged files and whole ones, and reads the events straight into the list;
// so does the file a repeat reads its events from block by block.
TEST(RecordFile, FilesLoadAsTheirBytesParse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.orrk");
    const QByteArray good = *BuildRecordFile("desc", Events(50));
    std::vector<QByteArray> files;
    for (int n = 20; n < good.size(); n += 37) files.push_back(good.left(n));
    files.push_back(good);
    files.push_back(HandFile(Chunk(4, "xx", 1000) + Chunk(3, {})));
    files.push_back(HandFile(Chunk(4, QByteArray(2, '\0')) + Chunk(3, EventBytes(2), 12)));
    files.push_back(HandFile(Chunk(4, QByteArray(2, '\0')) + Chunk(3, EventBytes(2)), 3));
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.size());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const Loaded parsed = Parse(bytes, path);
        Loaded loaded;
        loaded.events.Append(RecordEvent{9, 9, 9, 9, 9});
        loaded.ok = LoadRecordFile(path, loaded.events, loaded.description, loaded.error);
        EXPECT_EQ(loaded.ok, parsed.ok);
        EXPECT_EQ(loaded.error, parsed.error);
        EXPECT_EQ(loaded.description, parsed.description);
        ASSERT_EQ(loaded.events.Count(), parsed.events.Count());
        EXPECT_EQ(std::memcmp(loaded.events.Data(), parsed.events.Data(),
                              size_t(loaded.events.Count()) * sizeof(RecordEvent)),
                  0);

        RecordEventFile file;
        QString description, error;
        EXPECT_EQ(file.Open(path, description, error), parsed.ok);
        EXPECT_EQ(error, parsed.error);
        if (!parsed.ok) continue;
        EXPECT_EQ(description, parsed.description);
        ASSERT_EQ(file.Count(), uint64_t(parsed.events.Count()));
        std::vector<RecordEvent> read(size_t(file.Count()) + 5);
        size_t got = 0;
        while (size_t n = file.Read(got, read.data() + got, 7)) got += n;
        ASSERT_EQ(got, size_t(file.Count()));
        EXPECT_EQ(std::memcmp(read.data(), parsed.events.Data(), got * sizeof(RecordEvent)), 0);
    }

    // A file cut short after it was opened reads what is left of it.
    const QByteArray whole = *BuildRecordFile("desc", Events(50));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(whole);
    f.close();
    RecordEventFile file;
    QString description, error;
    ASSERT_TRUE(file.Open(path, description, error));
    ASSERT_TRUE(QFile::resize(path, whole.size() - 8 - 12 * 20 - 5));
    std::vector<RecordEvent> read(50);
    EXPECT_EQ(file.Read(0, read.data(), 50), 29u);
    EXPECT_EQ(file.Read(29, read.data(), 50), 0u);
}

// Run as a child by the test below: loads the record under an address-space
// limit too small for its events.
TEST(RecordFile, LoadsUnderAMemoryLimit) {
    const QString path = qEnvironmentVariable(kLimitEnv);
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of OutOfMemoryGivesAMessage";
    QFile status("/proc/self/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    qint64 vmKb = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            vmKb = line.mid(7).trimmed().split(' ').value(0).toLongLong();
    ASSERT_GT(vmKb, 0);
    // Room for the process as it is and a little more, not for the events.
    rlimit limit{rlim_t(vmKb * 1024 + (16 << 20)), RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    EventList events;
    QString d, error;
    const bool ok = LoadRecordFile(path, events, d, error);
    std::printf("loaded=%d error=%s\n", ok, error.toUtf8().constData());
}

// When memory runs out the load gives a clear message; the process goes on.
TEST(RecordFile, OutOfMemoryGivesAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath("big.orrk");
    ASSERT_TRUE(SaveRecordFile(path, "big", Events(8 << 20)));  // 96 MB of events
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kLimitEnv, path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RecordFile.LoadsUnderAMemoryLimit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("loaded=0 error=Not enough memory to load the record '" + path + "'."))
        << out.toStdString();
}
