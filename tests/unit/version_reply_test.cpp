#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <cmath>
#include <optional>

#include "platform/version_info.h"
#include "ui/version_reply.h"

// How the update check reads the published number and condenses a version.

TEST(VersionReply, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"3.347", 3.347},
        {" 3.4\r\n", 3.4},
        {"\t\n3.35 is out", 3.35},
        {"3.3100", 3.31},
        {"+2", 2.0},
        {"-1.5", -1.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e2", 100.0},
        {"1e", 1.0},  // an exponent without digits is not part of the number
        {"7abc", 7.0},
        {"0x1p3", 0.0},  // no hexadecimal numbers
        {"abc", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"<html><body>Not here</body></html>", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = ReadLeadingNumber(QString::fromLatin1(c.text));
        ASSERT_EQ(got.has_value(), c.number.has_value()) << c.text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.number) << c.text;
        }
    }
    // Too large for a double is still a number, and newer than any version.
    const std::optional<double> huge = ReadLeadingNumber("1" + QString(400, '0'));
    ASSERT_TRUE(huge.has_value());
    EXPECT_TRUE(std::isinf(*huge));
}

TEST(VersionReply, CondensesTheFourParts) {
    struct Case {
        std::array<unsigned, 4> parts;
        double condensed;
    };
    const Case cases[] = {
        {{3, 3, 4, 6}, 3.346}, {{3, 3, 10, 0}, 3.31}, {{3, 10, 0, 0}, 3.1},
        {{3, 3, 9, 9}, 3.399}, {{1, 0, 0, 0}, 1.0},
    };
    for (const Case& c : cases) {
        VersionInfo info;
        info.valid = true;
        info.parts = c.parts;
        EXPECT_DOUBLE_EQ(CondensedVersionOf(info), c.condensed) << c.parts[2];
    }
    EXPECT_EQ(CondensedVersionOf(VersionInfo{}), 0.0);
    EXPECT_EQ(CondensedVersion("/nowhere/orrindel"), 0.0);
    // The built program carries its version; this test program none.
    EXPECT_DOUBLE_EQ(CondensedVersion(VELQUIN_PROGRAM_DIR "/orrindel"),
                     CondensedVersionOf(ReadVersionInfo(VELQUIN_PROGRAM_DIR "/orrindel")));
    EXPECT_GT(CondensedVersion(VELQUIN_PROGRAM_DIR "/orrindel"), 0.0);
    EXPECT_EQ(CondensedVersion(), 0.0);
}
