#include <gtest/gtest.h>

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
}
