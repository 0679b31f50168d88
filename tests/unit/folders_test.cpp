#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/folders.h"
#include "platform/os_version.h"

namespace {

// Sets environment variables for one test and puts them back afterwards.
class EnvGuard {
  public:
    void Set(const char* name, const QString& value) {
        Save(name);
        qputenv(name, QFile::encodeName(value));
    }
    void Unset(const char* name) {
        Save(name);
        qunsetenv(name);
    }
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value.second)
                qputenv(name.c_str(), value.first);
            else
                qunsetenv(name.c_str());
        }
    }

  private:
    void Save(const char* name) {
        if (!saved_.count(name)) saved_[name] = {qgetenv(name), qEnvironmentVariableIsSet(name)};
    }
    std::map<std::string, std::pair<QByteArray, bool>> saved_;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(CreateFolderTree, CreatesEveryMissingLevel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.path() + "/a/b c/d";
    EXPECT_TRUE(CreateFolderTree(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // Existing levels, a trailing slash and backslashes all lead to the same tree.
    EXPECT_TRUE(CreateFolderTree(deep));
    EXPECT_TRUE(CreateFolderTree(deep + "/"));
    QString back = dir.path() + "/x/y";
    back.replace('/', '\\');
    EXPECT_TRUE(CreateFolderTree(back));
    EXPECT_TRUE(QFileInfo(dir.path() + "/x/y").isDir());
}

TEST(CreateFolderTree, FailsWhereAFileStandsInTheWay) {
    QTemporaryDir dir;
    WriteFile(dir.path() + "/file", "x");
    EXPECT_FALSE(CreateFolderTree(dir.path() + "/file"));
    EXPECT_FALSE(CreateFolderTree(dir.path() + "/file/below"));
    EXPECT_FALSE(CreateFolderTree(QString()));
    EXPECT_TRUE(QFileInfo(dir.path() + "/file").isFile());
}

TEST(Folders, ProgramFolderIsTheFolderOfTheRunningExecutable) {
    const QString folder = ProgramFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_EQ(QFileInfo(folder).canonicalFilePath(),
              QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).canonicalPath());
}

TEST(Folders, ConfigFolderFollowsXdgConfigHome) {
    EnvGuard env;
    env.Set("HOME", "/home/someone");
    env.Set("XDG_CONFIG_HOME", "/elsewhere/conf/");
    EXPECT_EQ(ConfigFolder(), "/elsewhere/conf");
    env.Set("XDG_CONFIG_HOME", "relative/conf");  // not absolute: ignored
    EXPECT_EQ(ConfigFolder(), "/home/someone/.config");
    env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(ConfigFolder(), "/home/someone/.config");
}

TEST(Folders, DocumentsFolderFromUserDirs) {
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    const QString conf = dir.path() + "/conf";
    EnvGuard env;
    env.Set("HOME", home);
    env.Set("XDG_CONFIG_HOME", conf);

    struct Case {
        const char* name;
        const char* file;  // nullptr: no user-dirs.dirs
        QString expected;
    };
    const Case cases[] = {
        {"no file", nullptr, home + "/Documents"},
        {"$HOME form",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home + "/Dokumente"},
        {"absolute", "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n", "/data/docs"},
        {"escaped quote and blanks", "  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"  \n",
         home + "/My \"Docs\""},
        {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n",
         home + "/B"},
        {"home itself means none", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home + "/Documents"},
        {"relative is ignored", "XDG_DOCUMENTS_DIR=\"docs\"\n", home + "/Documents"},
        {"unquoted is ignored", "XDG_DOCUMENTS_DIR=$HOME/x\n", home + "/Documents"},
        {"$HOMEx is not $HOME", "XDG_DOCUMENTS_DIR=\"$HOMEx/d\"\n", home + "/Documents"},
        {"binary junk", "\x01\x02XDG_DOCUMENTS_DIR\xff\n\"", home + "/Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(conf + "/user-dirs.dirs");
        if (c.file) WriteFile(conf + "/user-dirs.dirs", c.file);
        EXPECT_EQ(DocumentsFolder(), c.expected);
    }
}

// A user-dirs.dirs that is not a file of settings, a named pipe no one
// writes to or a link to an endless device, is read as none, at once.
TEST(Folders, UserDirsThatIsNoFileCountsAsNone) {
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    const QString conf = dir.path() + "/conf";
    EnvGuard env;
    env.Set("HOME", home);
    env.Set("XDG_CONFIG_HOME", conf);
    ASSERT_TRUE(QDir().mkpath(conf));
    const QString file = conf + "/user-dirs.dirs";
    const QByteArray big = "XDG_DOCUMENTS_DIR=\"/big\"\n" + QByteArray(2 << 20, '#');
    for (const char* kind : {"fifo", "/dev/zero", "too big"}) {
        SCOPED_TRACE(kind);
        QFile::remove(file);
        if (QByteArray(kind) == "fifo")
            ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (QByteArray(kind) == "/dev/zero")
            ASSERT_TRUE(QFile::link("/dev/zero", file));
        else
            WriteFile(file, big);
        EXPECT_EQ(DocumentsFolder(), home + "/Documents");
    }
}

TEST(OsVersion, KernelReleaseGivesMajorAndMinor) {
    struct Case {
        const char* release;
        int major, minor;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1},
        {"5.1.0", 5, 1},
        {"5.10.0-rc1", 5, 10},
        {"4", 4, 0},
        {"", 0, 0},
        {"x.y", 0, 0},
    };
    for (const Case& c : cases) {
        const OsVersion v = ParseKernelRelease(c.release);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
    }
    const OsVersion now = CurrentOsVersion();
    EXPECT_GT(now.major, 0);
}
