#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Only our own temporaries, of their exact form, the user's and held by no
// live writer, are removed, however new; nothing the user named alike.
TEST_F(AtomicFile, TemporariesOfKilledWritesAreRemoved) {
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".NewRecord1.orrk.velquin-0k3x9ab.tmp", true},
        {".conf.ini.velquin-1z141z3.tmp", true},
        {".x.abc12.tmp", false},  // the user's own
        {".report.abc12.tmp", false},
        {".draft.1a2b3c4.tmp", false},
        {".notes.txt.tmp", false},
        {".conf.ini.velquin-0K3X9AB.tmp", false},
        {"conf.ini.velquin-0k3x9ab.tmp", false},
        {"..velquin-0k3x9ab.tmp", false},
        {".conf.ini.velquin-0k3x9ab1.tmp", false},
        {".conf.ini.velquin-0k3x9ab.tmp~", false},
    };
    for (const auto& c : cases) Write(shared_ + "/" + c.name, "partial");
    // Held by a writer that lives (this process): left alone.
    const QString held = shared_ + "/.conf.ini.velquin-abcdefg.tmp";
    Write(held, "under way");
    const int fd = open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // Not a regular file of the user's: a link and a folder of the form.
    const QString linkName = shared_ + "/.a.orrk.velquin-abcdefg.tmp";
    ASSERT_EQ(symlink("/etc/hostname", QFile::encodeName(linkName).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(shared_ + "/.b.orrk.velquin-abcdefg.tmp"));

    EXPECT_EQ(RemoveStaleTemporaries(shared_), 2);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(shared_ + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_TRUE(IsLink(linkName));
    EXPECT_TRUE(QFileInfo(shared_ + "/.b.orrk.velquin-abcdefg.tmp").isDir());
    close(fd);
    EXPECT_EQ(RemoveStaleTemporaries(shared_), 1);  // its writer has gone
}

TEST_F(AtomicFile, AnotherUsersTemporaryIsLeftAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    const QString path = shared_ + "/.conf.ini.velquin-0k3x9ab.tmp";
    Write(path, "theirs");
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kOtherUid, gid_t(-1)), 0);
    EXPECT_EQ(RemoveStaleTemporaries(shared_), 0);
    EXPECT_TRUE(QFileInfo::exists(path));
}

// A save through the user's own link to a file in another folder writes
// the file there and sweeps nothing in that folder, not even a temporary
// of our own form; the user's files that look temporary stay.
TEST_F(AtomicFile, ASaveThroughALinkLeavesTheTargetsFolderAlone) {
    const QString target = outside_ + "/a.orrk";
    Write(target, "old");
    const QString link = Link("a.orrk", target, geteuid());
    const QStringList planted = {".x.abc12.tmp", ".report.abc12.tmp", ".draft.1a2b3c4.tmp",
                                 ".b.orrk.velquin-0k3x9ab.tmp"};
    for (const QString& name : planted) Write(outside_ + "/" + name, "the user's");
    ASSERT_TRUE(WriteFileAtomically(link, "new"));
    EXPECT_EQ(Read(target), "new");
    EXPECT_TRUE(IsLink(link));
    for (const QString& name : planted)
        EXPECT_EQ(Read(outside_ + "/" + name), "the user's") << name.toStdString();
    EXPECT_EQ(Temporaries(outside_).size(), planted.size());
}

// A file of another user, reached through the user's own link, keeps its
// owner when it is replaced; a writer that cannot give it back its owner
// (any user but root) refuses the save and leaves the file as it was.
TEST_F(AtomicFile, AFileKeepsItsOwnerOrTheSaveIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root to make";
    const QString target = outside_ + "/theirs.orrk";
    Write(target, "old");
    ASSERT_EQ(chown(QFile::encodeName(target).constData(), kOtherUid, kOtherUid), 0);
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(outside_).constData(), 0777), 0);
    const QString link = Link("theirs.orrk", target, geteuid());
    ASSERT_TRUE(WriteFileAtomically(link, "by root"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUid);
    EXPECT_EQ(st.st_gid, gid_t(kOtherUid));
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    EXPECT_EQ(Read(target), "by root");

    // As another user, through that user's own link in its own folder.
    constexpr uid_t kWriter = 54322;
    const QString own = dir_.filePath("writer");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(chown(QFile::encodeName(own).constData(), kWriter, kWriter), 0);
    ASSERT_EQ(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    const QString writerLink = own + "/theirs.orrk";
    ASSERT_EQ(
        symlink(QFile::encodeName(target).constData(), QFile::encodeName(writerLink).constData()),
        0);
    ASSERT_EQ(lchown(QFile::encodeName(writerLink).constData(), kWriter, kWriter), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(kWriter) != 0 || setuid(kWriter) != 0) _exit(2);
        QString reason;
        const bool written = WriteFileAtomically(writerLink, "by the writer", &reason);
        _exit(!written && reason == "Operation not permitted" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save was not refused";
    EXPECT_EQ(Read(target), "by root");
    EXPECT_TRUE(Temporaries(outside_).isEmpty());
}

// A write killed at any moment leaves the old file or the new one and no
// file of the data's size beside it; what it may leave is removed by the
// next sweep at once, not ten minutes later.
TEST_F(AtomicFile, AKilledWriteLeavesNoFullSizeTemporary) {
    const QString file = shared_ + "/big.orrk";
    const QByteArray big(8 << 20, 'n');
    Write(file, "old");
    QRandomGenerator rng(3030);
    int rounds = 0;
    for (int round = 0; round < 10; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) WriteFileAtomically(file, big);
        }
        usleep(useconds_t(1000 + rng.bounded(30000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = Read(file);
        EXPECT_TRUE(now == "old" || now == big) << "torn: " << now.size() << " bytes";
        RemoveStaleTemporaries(shared_);
        for (const QFileInfo& f :
             QDir(shared_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_EQ(f.fileName(), "big.orrk") << "left after the kill: " << f.size() << " bytes";
        ++rounds;
    }
    EXPECT_EQ(rounds, 10);
}
