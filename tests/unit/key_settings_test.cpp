#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "engine/keypress/key_list.h"
#include "engine/keypress/key_settings.h"
#include "platform/profile.h"

namespace {

class KeySettingsTest : public testing::Test {
  protected:
    QTemporaryDir dir_;
    QString file_ = dir_.filePath("conf.ini");

    void Store(const char* key, const QString& value) {
        ASSERT_TRUE(ProfileWriteString("Option", key, value, file_));
    }
};

TEST_F(KeySettingsTest, MissingFileGivesTheDefaults) {
    const KeySettings s = LoadKeySettings(file_);
    EXPECT_EQ(s.keyIndex, -1);
    EXPECT_FALSE(s.alt || s.ctrl || s.shift);
    EXPECT_TRUE(s.hold);
    EXPECT_EQ(s.interval, "1000");
    EXPECT_EQ(s.timeUnit, 0);
    EXPECT_FALSE(QFile::exists(file_));
}

TEST_F(KeySettingsTest, StoredValuesFollowTheExactRules) {
    struct Row {
        const char* key;
        const char* value;
        std::function<bool(const KeySettings&)> holds;
    };
    const Row rows[] = {
        {"Key", "a", [](const KeySettings& s) { return s.keyIndex == -1; }},
        {"Key", "SCROLL LOCK",
         [](const KeySettings& s) { return s.keyIndex == FindKeyListItem("SCROLL LOCK"); }},
        {"Key", "F10",
         [](const KeySettings& s) { return KeyList()[size_t(s.keyIndex)].vk == 0x79; }},
        {"Key", "\\",
         [](const KeySettings& s) { return KeyList()[size_t(s.keyIndex)].vk == 0xDC; }},
        {"Key", "", [](const KeySettings& s) { return s.keyIndex == -1; }},
        {"Alt", "1", [](const KeySettings& s) { return s.alt && !s.ctrl && !s.shift; }},
        {"Ctrl", "1", [](const KeySettings& s) { return s.ctrl && !s.alt; }},
        {"Shift", "1", [](const KeySettings& s) { return s.shift; }},
        {"Shift", "yes", [](const KeySettings& s) { return !s.shift; }},
        {"Ctrl", "01", [](const KeySettings& s) { return !s.ctrl; }},
        {"Press", "Delay", [](const KeySettings& s) { return !s.hold; }},
        {"Press", "hold", [](const KeySettings& s) { return !s.hold; }},
        {"Press", "", [](const KeySettings& s) { return !s.hold; }},
        {"Press", "Hold", [](const KeySettings& s) { return s.hold; }},
        {"Interval", "", [](const KeySettings& s) { return s.interval == "1000"; }},
        {"Interval", "25x", [](const KeySettings& s) { return s.interval == "25x"; }},
        {"TimeUnit", "second", [](const KeySettings& s) { return s.timeUnit == 1; }},
        {"TimeUnit", "hour", [](const KeySettings& s) { return s.timeUnit == 3; }},
        {"TimeUnit", "Second", [](const KeySettings& s) { return s.timeUnit == 0; }},
        {"TimeUnit", "minutes", [](const KeySettings& s) { return s.timeUnit == 0; }},
    };
    for (const Row& r : rows) {
        QFile::remove(file_);
        Store(r.key, QString::fromUtf8(r.value));
        EXPECT_TRUE(r.holds(LoadKeySettings(file_))) << r.key << "=" << r.value;
    }
}

TEST_F(KeySettingsTest, SaveWritesEveryKeyInOrderAndReadsBack) {
    KeySettings s;
    s.keyIndex = FindKeyListItem("F10");
    s.ctrl = true;
    s.hold = false;
    s.interval = "70";
    s.timeUnit = 2;
    ASSERT_TRUE(SaveKeySettings(s, file_));
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              "[Option]\r\nKey=F10\r\nAlt=0\r\nCtrl=1\r\nShift=0\r\nInterval=70\r\n"
              "TimeUnit=minute\r\nPress=Delay\r\n");
    const KeySettings back = LoadKeySettings(file_);
    EXPECT_EQ(back.keyIndex, s.keyIndex);
    EXPECT_TRUE(back.ctrl && !back.alt && !back.shift && !back.hold);
    EXPECT_EQ(back.interval, "70");
    EXPECT_EQ(back.timeUnit, 2);
}

}  // namespace
