#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/shell_open.h"
#include "tests/support/scoped_override.h"

// Only an existing executable file starts; anything else is refused.
TEST(ShellOpen, StartProgramNeedsAnExecutableFile) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("notes"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\nexit 0\n");
    plain.close();
    struct Case {
        QString path;
        bool started;
    };
    const Case cases[] = {
        {dir.filePath("missing"), false},
        {dir.path(), false},        // a folder
        {plain.fileName(), false},  // not executable
        {"/bin/true", true},
    };
    for (const Case& c : cases) EXPECT_EQ(StartProgram(c.path), c.started) << c.path.toStdString();
}

TEST(ShellOpen, TestsReplaceTheRealActions) {
    QStringList seen;
    {
        const ScopedOverride opener(&SetUrlOpener, [&](const QString& url) {
            seen << "open " + url;
            return false;
        });
        const ScopedOverride starter(&SetProgramStarter, [&](const QString& path) {
            seen << "start " + path;
            return true;
        });
        EXPECT_FALSE(OpenUrl("https://www.velquin.example/"));
        EXPECT_TRUE(StartProgram("/nowhere/fennick"));
    }
    EXPECT_EQ(seen, (QStringList{"open https://www.velquin.example/", "start /nowhere/fennick"}));
    EXPECT_FALSE(StartProgram("/nowhere/fennick"));
}
