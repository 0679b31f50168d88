#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "frames/recorder/command_line.h"

namespace {

struct Case {
    const char* text;
    bool valid;
    bool stayOpen;
    std::optional<RepeatMode> mode;
    std::optional<int> count;
    std::optional<int> duration;
    std::optional<DurationUnit> unit;
    std::optional<std::array<int, 3>> delay;
    std::optional<int> speed;
    const char* path;
};

using M = RepeatMode;
using U = DurationUnit;
constexpr std::nullopt_t no = std::nullopt;

const Case kCases[] = {
    // A path alone is the whole line, trimmed; "<" is needed for options.
    {"/rec/a.orrk", true, false, no, no, no, no, no, no, "/rec/a.orrk"},
    {" \t/rec/my rec.orrk \t", true, false, no, no, no, no, no, no, "/rec/my rec.orrk"},
    {" <r 3> a.orrk", true, false, no, no, no, no, no, no, "<r 3> a.orrk"},
    {"<r 3 s 8> /rec/a.orrk", true, false, M::Times, 3, no, no, no, 8, "/rec/a.orrk"},
    // Keywords in any letter case; the last mode keyword decides the mode.
    {"<NOQUIT rth 2 d 0:5:0> a.orrk", true, true, M::ForTime, no, 2, U::Hour,
     std::array<int, 3>{0, 5, 0}, no, "a.orrk"},
    {"<r 3 rts 10>x", true, false, M::ForTime, 3, 10, U::Second, no, no, "x"},
    {"<rts 10 R 4>x", true, false, M::Times, 4, 10, U::Second, no, no, "x"},
    {"<RtMs 500>x", true, false, M::ForTime, no, 500, U::Ms, no, no, "x"},
    {"<rtm 7>x", true, false, M::ForTime, no, 7, U::Minute, no, no, "x"},
    // Runs of blanks and tabs separate tokens; unknown tokens are skipped.
    {"<\t r \t\t 5  junk s  2 >  x ", true, false, M::Times, 5, no, no, no, 2, "x"},
    // A keyword without its value ends the list.
    {"<r>x", true, false, no, no, no, no, no, no, "x"},
    {"<s 3 r>x", true, false, no, no, no, no, no, 3, "x"},
    // Malformed values have no effect; the value token is used up.
    {"<r abc>x", true, false, no, no, no, no, no, no, "x"},
    {"<d 1:2 r 2>x", true, false, M::Times, 2, no, no, no, no, "x"},
    {"<d 1:2:x>x", true, false, no, no, no, no, no, no, "x"},
    {"<r -3 rts -1 d 1:-2:3>x", true, false, no, no, no, no, no, no, "x"},
    {"<r 99999999999>x", true, false, no, no, no, no, no, no, "x"},
    // "%d" reads the leading number of a token.
    {"<r 4x d 1:2:3z>x", true, false, M::Times, 4, no, no, std::array<int, 3>{1, 2, 3}, no, "x"},
    {"<r 0>x", true, false, M::Times, 0, no, no, no, no, "x"},
    // Speed as given; the slider keeps it within 0..10.
    {"<s 42 s -1>x", true, false, no, no, no, no, no, -1, "x"},
    // Quotation marks stay; the first ">" closes the list.
    {"<r 2> \"/rec/a.orrk\"", true, false, M::Times, 2, no, no, no, no, "\"/rec/a.orrk\""},
    {"<r 2>>b", true, false, M::Times, 2, no, no, no, no, ">b"},
    {"<>", true, false, no, no, no, no, no, no, ""},
    // No ">" at all.
    {"<r", false, false, no, no, no, no, no, no, ""},
    {"<noquit r 3 a.orrk", false, false, no, no, no, no, no, no, ""},
};

TEST(CommandLine, ParsesTheTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const ParsedCommandLine p = ParseCommandLine(QString::fromUtf8(c.text));
        EXPECT_EQ(p.valid, c.valid);
        EXPECT_EQ(p.stayOpen, c.stayOpen);
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.count, c.count);
        EXPECT_EQ(p.duration, c.duration);
        EXPECT_EQ(p.durationUnit, c.unit);
        EXPECT_EQ(p.delay, c.delay);
        EXPECT_EQ(p.speed, c.speed);
        if (c.valid) {
            EXPECT_EQ(p.path, QString::fromUtf8(c.path));
        }
    }
}

TEST(CommandLine, RecordPathIsTakenFromTheGivenFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("a.orrk"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString full = QDir(dir.path()).absoluteFilePath("a.orrk");
    EXPECT_EQ(LongRecordPath("a.orrk", dir.path()), full);
    EXPECT_EQ(LongRecordPath(full, "/nowhere"), full);
    // A path that names no file is made full all the same, so its message
    // names the path tried; quotation marks stay part of the name.
    EXPECT_EQ(LongRecordPath("missing.orrk", dir.path()), dir.path() + "/missing.orrk");
    EXPECT_EQ(LongRecordPath("\"" + full + "\"", dir.path()), dir.path() + "/\"" + full + "\"");
    EXPECT_EQ(LongRecordPath("sub/../b.orrk", dir.path()), dir.path() + "/b.orrk");
    EXPECT_EQ(LongRecordPath("", dir.path()), "");
}

TEST(CommandLine, ArgumentsAreJoinedAfterTheProgramName) {
    EXPECT_EQ(CommandLineText({"orrindel"}), "");
    EXPECT_EQ(CommandLineText({"orrindel", "<r 3 s 8> /a.orrk"}), "<r 3 s 8> /a.orrk");
    EXPECT_EQ(CommandLineText({"orrindel", "<r", "3>", "/a b.orrk"}), "<r 3> /a b.orrk");
}

}  // namespace
