#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/support/scripted_message_boxes.h"
#include "ui/message_box.h"

// Tests answer boxes by script, and a box nobody expected never blocks.
TEST(MessageBox, ScriptedAnswersAndUnexpectedBoxes) {
    ScriptedMessageBoxes::Clear();
    ScriptedMessageBoxes::Answer(MbAnswer::Yes);
    EXPECT_EQ(ShowMessageBox(nullptr, "Delete?", MbButtons::YesNo, MbIcon::Question),
              MbAnswer::Yes);
    EXPECT_EQ(ShowMessageBox(nullptr, "Again?", MbButtons::YesNo), MbAnswer::No);
    EXPECT_EQ(ShowMessageBox(nullptr, "Done."), MbAnswer::Ok);
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 3);
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].text, "Delete?");
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Done.");
    // No icon unless one is named.
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[1].icon, MbIcon::None);
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[2].icon, MbIcon::None);
}
// A box wraps at blanks, "/" and "-" only: a longer run of other characters
// gets an invisible break chance every kLongestUnbrokenRun characters (never
// inside a surrogate pair), and the text reads as before without them.
TEST(MessageBox, LongRunsGetBreakChancesAndNothingElseChanges) {
    const QChar zwsp(0x200B);
    const QString shortText = "Create file: '/home/u/Records/a.orrk' failed!\nNot a directory.";
    EXPECT_EQ(WithBreakChances(shortText), shortText);
    const QString name = QString(95, u'x');
    const QString path = "/records/" + name + ".orrk";
    const QString shown = WithBreakChances(path);
    EXPECT_EQ(QString(shown).remove(zwsp), path);
    for (const QString& run : shown.split(QRegularExpression("[ /\\-\\x{200B}]")))
        EXPECT_LE(run.size(), kLongestUnbrokenRun) << run.toStdString();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(50);  // 100 code units
    const QString split = WithBreakChances(emoji);
    EXPECT_GT(split.size(), emoji.size());
    for (qsizetype i = 1; i < split.size(); ++i) {
        if (split[i] == zwsp) {
            EXPECT_FALSE(split[i - 1].isHighSurrogate()) << i;
        }
    }
}
