#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_names.h"

// File names that are not UTF-8 come back from the system byte for byte:
// decoded and encoded again, every name is the bytes it was, and a valid
// UTF-8 name decodes as UTF-8 does.

TEST(FileNames, EveryNameRoundTrips) {
    const struct {
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"plain.orrk", true},
        {"caf\xc3\xa9.orrk", true},       // café in UTF-8
        {"\xf0\x9f\x98\x80.orrk", true},  // beyond the BMP
        {"caf\xe9.orrk", false},          // Latin-1
        {"\xed\xb2\x80", false},          // a surrogate written as UTF-8
        {"\xc0\xaf", false},              // an overlong "/"
        {"\xe2\x82", false},              // cut short
        {"\xff\xfe\x80", false},
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString name = DecodeFileName(c.bytes);
        EXPECT_EQ(EncodeFileName(name), c.bytes);
        // Qt's own decoding is the same for UTF-8 and loses the rest.
        EXPECT_EQ(name == QString::fromUtf8(c.bytes), c.utf8);
    }
}

// A Latin-1 name in a folder is listed, found, resolved and removed.
TEST(FileNames, ALatin1FileIsListedFoundAndRemoved) {
    QTemporaryDir dir;
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9.orrk";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QStringList names = FolderEntries(dir.path());
    ASSERT_EQ(names.size(), 1);
    const QString path = dir.path() + "/" + names[0];
    EXPECT_EQ(EncodeFileName(path), raw);
    EXPECT_TRUE(IsRegularFile(path));
    EXPECT_EQ(EncodeFileName(CanonicalPath(path)),
              EncodeFileName(CanonicalPath(dir.path())) + "/caf\xe9.orrk");
    EXPECT_TRUE(RemoveFile(path));
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}
