#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/atomic_file.h"
#include "platform/process_setup.h"

// The atomic writer in folders others may write to, with links planted by
// others, under a file-size limit, and the stale temporaries of killed
// writes.

namespace {

// A user id that is not ours: links and folders "of another user" are given
// it with lchown (the tests run as root; as another user they are skipped).
constexpr uid_t kOtherUid = 54321;

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

bool IsLink(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QStringList Temporaries(const QString& folder) {
    return QDir(folder).entryList({".*.tmp"}, QDir::Files | QDir::Hidden | QDir::System);
}

class AtomicFile : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        outside_ = dir_.filePath("outside");
        shared_ = dir_.filePath("shared");
        ASSERT_TRUE(QDir().mkpath(outside_));
        ASSERT_TRUE(QDir().mkpath(shared_));
    }
    // A link in the shared folder, owned by owner.
    QString Link(const QString& name, const QString& target, uid_t owner) {
        const QString link = shared_ + "/" + name;
        EXPECT_EQ(
            symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        EXPECT_EQ(lchown(QFile::encodeName(link).constData(), owner, gid_t(-1)), 0);
        return link;
    }
    void SharedMode(mode_t mode, uid_t owner) {
        ASSERT_EQ(chown(QFile::encodeName(shared_).constData(), owner, gid_t(-1)), 0);
        ASSERT_EQ(chmod(QFile::encodeName(shared_).constData(), mode), 0);
    }

    QTemporaryDir dir_;
    QString outside_;  // a folder of the user's elsewhere
    QString shared_;   // the folder the record is saved into
};

}  // namespace

// A link is written through only when it is the user's, or the folder is
// the user's and closed to others; otherwise the link itself is replaced
// and nothing outside the folder changes. A dangling link is a name taken.
TEST_F(AtomicFile, LinksAreFollowedOnlyWhenTheyCanBeTrusted) {
    if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
    const uid_t me = geteuid();
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool dangling;
        bool followed;
    } cases[] = {
        {"the user's link in a shared folder", 01777, me, me, false, true},
        {"another's link in the user's closed folder", 0755, me, kOtherUid, false, true},
        {"another's link in a folder others write to", 0777, me, kOtherUid, false, false},
        {"another's link in a sticky shared folder", 01777, me, kOtherUid, false, false},
        {"another's link in another's folder", 0755, kOtherUid, kOtherUid, false, false},
        {"the folder writable by its group", 0775, me, kOtherUid, false, false},
        {"another's dangling link", 01777, me, kOtherUid, true, false},
        {"the user's dangling link", 01777, me, me, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedMode(0755, me);
        for (const QString& f : QDir(shared_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                        QDir::Hidden | QDir::System))
            QFile::remove(shared_ + "/" + f);
        const QString target = outside_ + "/precious.txt";
        QFile::remove(target);
        if (!c.dangling) Write(target, "the user's own file");

        const QString link = Link("NewRecord1.orrk", target, c.linkOwner);
        SharedMode(c.folderMode, c.folderOwner);
        EXPECT_TRUE(FileOrLinkExists(link));
        EXPECT_EQ(AtomicWriteTarget(link), c.followed ? target : link);

        ASSERT_TRUE(WriteFileAtomically(link, "record"));
        if (c.followed) {
            EXPECT_TRUE(IsLink(link));
            EXPECT_EQ(Read(target), "record");
        } else {
            EXPECT_FALSE(IsLink(link));
            EXPECT_EQ(Read(link), "record");
            if (c.dangling)
                EXPECT_FALSE(QFileInfo::exists(target));
            else
                EXPECT_EQ(Read(target), "the user's own file");
        }
        EXPECT_TRUE(Temporaries(shared_).isEmpty());
        EXPECT_TRUE(Temporaries(outside_).isEmpty());
        SharedMode(0755, me);
    }
}

// A chain of links is followed only as far as each link can be trusted.
TEST_F(AtomicFile, AChainStopsAtTheFirstLinkNotTrusted) {
    if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
    const QString target = outside_ + "/precious.txt";
    Write(target, "the user's own file");
    const QString planted = Link("planted", target, kOtherUid);
    const QString mine = Link("mine.orrk", "planted", geteuid());
    SharedMode(01777, geteuid());
    EXPECT_EQ(AtomicWriteTarget(mine), planted);
    ASSERT_TRUE(WriteFileAtomically(mine, "record"));
    EXPECT_TRUE(IsLink(mine));
    EXPECT_FALSE(IsLink(planted));
    EXPECT_EQ(Read(planted), "record");
    EXPECT_EQ(Read(target), "the user's own file");
    SharedMode(0755, geteuid());
}

// Under a file-size limit the write fails with its error (the process is not
// killed), the old file stays and no temporary is left.
TEST_F(AtomicFile, AFileSizeLimitFailsTheWriteCleanly) {
    PrepareProcess();
    const QString file = shared_ + "/rec.orrk";
    Write(file, "old record");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteFileAtomically(file, QByteArray(1 << 20, 'x'));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(written);
    EXPECT_EQ(Read(file), "old record");
    EXPECT_TRUE(Temporaries(shared_).isEmpty());
}

// Only our own temporaries, of their exact form, the user's and old enough,
// are removed; before each write too.
TEST_F(AtomicFile, StaleTemporariesOfKilledWritesAreRemoved) {
    const time_t old = time(nullptr) - 20 * 60;
    const struct {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {".NewRecord1.orrk.0k3x9ab.tmp", true, true},
        {".conf.ini.1z141z3.tmp", true, true},
        {".conf.ini.3kq8w.tmp", true, true},      // an unpadded random part
        {".conf.ini.0k3x9ab.tmp", false, false},  // a write may be under way
        {".notes.txt.tmp", true, false},          // someone else's
        {".conf.ini.0K3X9AB.tmp", true, false},
        {"conf.ini.0k3x9ab.tmp", true, false},
        {"..0k3x9ab.tmp", true, false},
        {".conf.ini.0k3x9ab1.tmp", true, false},
        {".conf.ini.0k3x9ab.tmp~", true, false},
    };
    for (const auto& c : cases) {
        const QString path = shared_ + "/" + c.name;
        Write(path, "partial");
        if (c.old) {
            const timespec times[2] = {{old, 0}, {old, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
    }
    // Not a regular file of the user's: a link and a folder of the form.
    const QString linkName = shared_ + "/.a.orrk.abcdefg.tmp";
    ASSERT_EQ(symlink("/etc/hostname", QFile::encodeName(linkName).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(shared_ + "/.b.orrk.abcdefg.tmp"));
    const timespec times[2] = {{old, 0}, {old, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(linkName).constData(), times, AT_SYMLINK_NOFOLLOW);

    ASSERT_TRUE(WriteFileAtomically(shared_ + "/conf.ini", "x"));
    EXPECT_EQ(RemoveStaleTemporaries(shared_), 0);  // the write already removed them
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(shared_ + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(IsLink(linkName));
    EXPECT_TRUE(QFileInfo(shared_ + "/.b.orrk.abcdefg.tmp").isDir());
}

TEST_F(AtomicFile, AnotherUsersTemporaryIsLeftAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    const QString path = shared_ + "/.conf.ini.0k3x9ab.tmp";
    Write(path, "theirs");
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kOtherUid, gid_t(-1)), 0);
    const time_t old = time(nullptr) - 20 * 60;
    const timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(RemoveStaleTemporaries(shared_), 0);
    EXPECT_TRUE(QFileInfo::exists(path));
}
