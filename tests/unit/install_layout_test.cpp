#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "platform/version_info.h"

// cmake --install lays out the program folder as the build tree has it, with
// a link per program in bin/, and gives the desktop what it needs in share/;
// cpack packs the same tree. Checked with the desktop's own tools where they
// are installed (tools/install-deps.sh installs them).

namespace {

const QString kBuildDir = QFileInfo(VELQUIN_PROGRAM_DIR).absolutePath();
const QString kPrefix = "/opt/velquin test";
const QStringList kBuilt = QString(VELQUIN_PROGRAMS_BUILT).split(' ', Qt::SkipEmptyParts);

struct Outcome {
    bool started = false;
    int exitCode = -1;
    QString out;
};

Outcome RunTool(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                const QString& workDir = QString()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(program, args);
    Outcome run;
    run.started = p.waitForStarted(10000) && p.waitForFinished(300000);
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAll());
    return run;
}

bool Have(const QString& tool) {
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class InstallLayout : public ::testing::Test {
  protected:
    // One install for every test here: it is the slow part.
    static void SetUpTestSuite() {
        dest_ = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", dest_->path());
        const Outcome install =
            RunTool("cmake", {"--install", kBuildDir, "--prefix", kPrefix}, env);
        installed_ = install.started && install.exitCode == 0;
        installLog_ = install.out;
    }
    static void TearDownTestSuite() { dest_.reset(); }

    void SetUp() override { ASSERT_TRUE(installed_) << installLog_.toStdString(); }

    static QString Root() { return dest_->path() + kPrefix; }
    static QString Share() { return Root() + "/share"; }

    static std::unique_ptr<QTemporaryDir> dest_;
    static bool installed_;
    static QString installLog_;
};

std::unique_ptr<QTemporaryDir> InstallLayout::dest_;
bool InstallLayout::installed_ = false;
QString InstallLayout::installLog_;

TEST_F(InstallLayout, ProgramFolderLinksAndDesktopFiles) {
    ASSERT_TRUE(kBuilt.contains("orrindel"));
    for (const QString& name : kBuilt) {
        SCOPED_TRACE(name.toStdString());
        const QFileInfo program(Root() + "/lib/velquin/" + name);
        ASSERT_TRUE(program.isFile());
        EXPECT_TRUE(program.isExecutable());
        EXPECT_TRUE(ReadVersionInfo(program.filePath()).valid);

        const QFileInfo link(Root() + "/bin/" + name);
        EXPECT_TRUE(link.isSymLink());
        EXPECT_EQ(link.symLinkTarget(), program.filePath());
        EXPECT_EQ(QFileInfo(link.filePath()).canonicalFilePath(), program.canonicalFilePath());

        // The entry starts the program by its link's full path, quoted as
        // the prefix has a space: KDE's compositor grants the fake input it
        // asks for to the executable that path leads to. It names the window
        // class and the icon by the executable's name.
        const QByteArray entry = ReadAll(Share() + "/applications/" + name + ".desktop");
        const bool recorder = name == "orrindel" || name == "corvane";
        const QString linkPath = kPrefix + "/bin/" + name;
        EXPECT_TRUE(
            entry.contains("\nExec=\"" + linkPath.toUtf8() + "\"" + (recorder ? " %f\n" : "\n")))
            << entry.toStdString();
        EXPECT_TRUE(entry.contains("\nTryExec=" + linkPath.toUtf8() + "\n")) << entry.toStdString();
        EXPECT_TRUE(entry.contains("\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"));
        EXPECT_EQ(QFileInfo(dest_->path() + linkPath).canonicalFilePath(),
                  program.canonicalFilePath());
        EXPECT_TRUE(entry.contains("\nStartupWMClass=" + name.toUtf8() + "\n"));
        EXPECT_TRUE(entry.contains("\nIcon=" + name.toUtf8() + "\n"));
        EXPECT_TRUE(QFileInfo(Share() + "/man/man1/" + name + ".1.gz").size() > 0);
        EXPECT_TRUE(QFile::exists(Share() + "/icons/hicolor/scalable/apps/" + name + ".svg"));
    }
    // Programs that are not built get no entry and no man page.
    for (const QString name : {"orrindel", "corvane", "fennick", "sapphel"}) {
        if (kBuilt.contains(name)) continue;
        EXPECT_FALSE(QFile::exists(Share() + "/applications/" + name + ".desktop"))
            << name.toStdString();
        EXPECT_FALSE(QFile::exists(Share() + "/man/man1/" + name + ".1.gz")) << name.toStdString();
    }

    // The update check's network module sits beside the programs, where they
    // load it from, and is one they can load.
    QLibrary module(Root() + "/lib/velquin/libvelquin_update_net.so");
    EXPECT_TRUE(module.load()) << module.errorString().toStdString();
    EXPECT_TRUE(module.resolve("velquin_update_net_create"));

    // Whatever the build tree has beside the programs is installed beside them.
    for (const char* dir : {"Skin", "images", "help"}) {
        const QDir built(QString(VELQUIN_PROGRAM_DIR) + "/" + dir);
        for (const QString& name : built.entryList(QDir::Files))
            EXPECT_TRUE(QFileInfo::exists(Root() + "/lib/velquin/" + dir + "/" + name))
                << dir << "/" << name.toStdString();
    }
    for (const char* page : {"Orrindel", "Corvane", "Fennick", "Sapphel"})
        EXPECT_TRUE(QFile::exists(Root() + "/lib/velquin/help/help-" + QString(page) + ".html"))
            << page;

    const QByteArray types = ReadAll(Share() + "/mime/packages/velquin.xml");
    EXPECT_TRUE(types.contains("type=\"application/x-orrindel-record\""));
    EXPECT_TRUE(types.contains("type=\"application/x-corvane-record\""));
    EXPECT_TRUE(QFileInfo(Share() + "/doc/velquin/copyright").size() > 0);
    // The rule that gives /dev/uinput to the seat's user, where udev reads rules.
    EXPECT_EQ(ReadAll(Root() + "/lib/udev/rules.d/70-velquin-uinput.rules"),
              ReadAll(QString(VELQUIN_SOURCE_DIR) + "/resources/udev/70-velquin-uinput.rules"));

    const QByteArray meta = ReadAll(Share() + "/metainfo/example.velquin.Velquin.metainfo.xml");
    for (const QString& name : kBuilt)
        EXPECT_TRUE(
            meta.contains("<launchable type=\"desktop-id\">" + name.toUtf8() + ".desktop<"));
    EXPECT_FALSE(meta.contains("@VELQUIN"));
}

// No program links Qt Network: it costs every start its loading, and only the
// update check's module needs it.
TEST(ProgramLinks, NoQtNetworkAtStart) {
    if (!Have("readelf")) GTEST_SKIP() << "readelf is not installed";
    for (const QString& name : kBuilt) {
        const Outcome run = RunTool("readelf", {"-d", QString(VELQUIN_PROGRAM_DIR "/") + name});
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("libQt6Core")) << name.toStdString();
        EXPECT_FALSE(run.out.contains("Network")) << name.toStdString();
    }
}

// Every PNG is the size its folder says, for the four programs and the two
// record types, at every size of the theme.
TEST_F(InstallLayout, IconsAtEverySize) {
    const QStringList names = {"apps/orrindel",
                               "apps/corvane",
                               "apps/fennick",
                               "apps/sapphel",
                               "mimetypes/application-x-orrindel-record",
                               "mimetypes/application-x-corvane-record"};
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        for (const QString& name : names) {
            const QString path =
                QString("%1/icons/hicolor/%2x%2/%3.png").arg(Share()).arg(size).arg(name);
            const QImage image(path);
            EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
        }
    }
    for (const QString& name : names)
        EXPECT_TRUE(ReadAll(Share() + "/icons/hicolor/scalable/" + name + ".svg").contains("<svg"))
            << name.toStdString();
}

// The menu entries of all four programs (built or not) and the suite's
// metadata pass the validators the desktop's own tools use.
TEST_F(InstallLayout, DesktopEntriesAndMetadataPassTheirValidators) {
    if (!Have("desktop-file-validate") || !Have("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed";
    QStringList entries;
    for (const QString name : {"orrindel", "corvane", "fennick", "sapphel"})
        entries << QString(VELQUIN_SOURCE_DIR "/resources/desktop/") + name + ".desktop";
    for (const QString& name : kBuilt) entries << Share() + "/applications/" + name + ".desktop";
    for (const QString& entry : entries) {
        const Outcome run = RunTool("desktop-file-validate", {entry});
        EXPECT_TRUE(run.started && run.exitCode == 0 && run.out.trimmed().isEmpty())
            << entry.toStdString() << ": " << run.out.toStdString();
    }
    const Outcome meta = RunTool(
        "appstreamcli",
        {"validate", "--no-net", Share() + "/metainfo/example.velquin.Velquin.metainfo.xml"});
    EXPECT_TRUE(meta.started && meta.exitCode == 0) << meta.out.toStdString();
}

// With the installed tree as the only data folder, the desktop's MIME
// database knows the two record types by extension and by content, and
// xdg-mime names each type's program.
TEST_F(InstallLayout, RecordTypesAreKnownAndOpenWithTheirProgram) {
    for (const char* tool :
         {"update-mime-database", "update-desktop-database", "xdg-mime", "mimetype"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_EQ(RunTool("update-mime-database", {Share() + "/mime"}).exitCode, 0);
    ASSERT_EQ(RunTool("update-desktop-database", {Share() + "/applications"}).exitCode, 0);

    QTemporaryDir home;
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_CONFIG_DIRS", home.path() + "/etc");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    // xdg-mime splits its folder list at blanks, and the prefix has one.
    ASSERT_TRUE(QFile::link(Share(), home.path() + "/share"));
    env.insert("XDG_DATA_DIRS", home.path() + "/share");

    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(home.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray tail(40, '\0');
    const struct {
        QString file;
        const char* type;
    } files[] = {
        {write("report.orrk", "ORRK" + tail), "application/x-orrindel-record"},
        {write("clicks.corv", "CORV" + tail), "application/x-corvane-record"},
        // By content alone, whatever the extension.
        {write("renamed.dat", "ORRK" + tail), "application/x-orrindel-record"},
        {write("copied", "CORV" + tail), "application/x-corvane-record"},
    };
    for (const auto& f : files) {
        const Outcome run = RunTool("xdg-mime", {"query", "filetype", f.file}, env);
        EXPECT_EQ(run.out.trimmed().toStdString(), f.type) << f.file.toStdString();
    }

    const struct {
        const char* program;
        const char* type;
    } defaults[] = {{"orrindel", "application/x-orrindel-record"},
                    {"corvane", "application/x-corvane-record"}};
    for (const auto& d : defaults) {
        if (!kBuilt.contains(d.program)) continue;
        const Outcome run = RunTool("xdg-mime", {"query", "default", d.type}, env);
        EXPECT_EQ(run.out.trimmed().toStdString(), std::string(d.program) + ".desktop") << d.type;
    }
}

// The Debian package holds the same tree under /usr, and its Depends: names
// the libraries the programs link and Qt's X11 platform plugin.
TEST_F(InstallLayout, DebianPackage) {
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    QTemporaryDir out;
    const Outcome pack = RunTool(
        "cpack", {"-G", "DEB", "--config", kBuildDir + "/CPackConfig.cmake", "-B", out.path()},
        QProcessEnvironment::systemEnvironment(), out.path());
    ASSERT_EQ(pack.exitCode, 0) << pack.out.toStdString();
    const QStringList debs = QDir(out.path()).entryList({"velquin_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << pack.out.toStdString();
    const QString deb = out.path() + "/" + debs.front();

    const QString depends = RunTool("dpkg-deb", {"-f", deb, "Depends"}).out;
    for (const char* lib : {"libqt6widgets6", "libqt6gui6", "libqt6network6", "libx11-6",
                            "libxtst6", "libc6", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(lib)) << lib << " in " << depends.toStdString();

    const QString contents = RunTool("dpkg-deb", {"-c", deb}).out;
    QStringList wanted = {
        "./usr/share/mime/packages/velquin.xml",
        "./usr/share/metainfo/example.velquin.Velquin.metainfo.xml",
        "./usr/share/doc/velquin/copyright",
        "./usr/share/icons/hicolor/16x16/mimetypes/application-x-corvane-record.png",
        "./usr/lib/velquin/help/help-Orrindel.html",
        "./usr/lib/velquin/libvelquin_update_net.so",
        "./usr/lib/velquin/Skin/list_header.bmp",
        "./usr/lib/udev/rules.d/70-velquin-uinput.rules"};
    for (const QString& name : kBuilt) {
        wanted << "./usr/lib/velquin/" + name << "./usr/bin/" + name + " -> ../lib/velquin/" + name
               << "./usr/share/applications/" + name + ".desktop"
               << "./usr/share/man/man1/" + name + ".1.gz"
               << "./usr/share/icons/hicolor/48x48/apps/" + name + ".png";
    }
    for (const QString& path : wanted) EXPECT_TRUE(contents.contains(path)) << path.toStdString();
    // Nothing of the build tree's tests or benchmarks.
    EXPECT_FALSE(contents.contains("_test")) << contents.toStdString();
    EXPECT_FALSE(contents.contains("_bench")) << contents.toStdString();
}

}  // namespace
