#include "tests/support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void TempHomeTest::SetUp() {
    saved_ = Folders();
    savedHome_ = qgetenv("HOME");
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    home_ = dir_.path() + "/home";
    qputenv("HOME", QFile::encodeName(home_));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_ + "/.config"));
}

void TempHomeTest::TearDown() {
    Folders() = saved_;
    qputenv("HOME", savedHome_);
    qputenv("XDG_CONFIG_HOME", savedConfig_);
}

void TempHomeTest::Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
