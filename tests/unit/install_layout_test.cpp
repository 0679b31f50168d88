#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/version_info.h"

// cmake --install lays out the program folder as the build tree has it,
// with a link per program in bin/ and the desktop entry and MIME type.
TEST(InstallLayout, ProgramFolderLinksDesktopEntryAndMimeType) {
    QTemporaryDir dest;
    ASSERT_TRUE(dest.isValid());
    const QString buildDir = QFileInfo(VELQUIN_PROGRAM_DIR).absolutePath();
    const QString prefix = "/opt/velquin test";
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESTDIR", dest.path());
    install.setProcessEnvironment(env);
    install.start("cmake", {"--install", buildDir, "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString root = dest.path() + prefix;
    const QFileInfo program(root + "/lib/velquin/orrindel");
    ASSERT_TRUE(program.isFile());
    EXPECT_TRUE(program.isExecutable());
    EXPECT_TRUE(ReadVersionInfo(program.filePath()).valid);

    const QFileInfo link(root + "/bin/orrindel");
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(), program.canonicalFilePath());

    // Whatever the build tree has beside the programs is installed beside them.
    for (const char* dir : {"Skin", "images", "help"}) {
        const QDir built(QString(VELQUIN_PROGRAM_DIR) + "/" + dir);
        for (const QString& name : built.entryList(QDir::Files))
            EXPECT_TRUE(QFileInfo::exists(root + "/lib/velquin/" + dir + "/" + name))
                << dir << "/" << name.toStdString();
    }

    QFile desktop(root + "/share/applications/orrindel.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    EXPECT_TRUE(entry.contains("Exec=\"" + prefix.toUtf8() + "/lib/velquin/orrindel\" %f"));
    EXPECT_TRUE(entry.contains("MimeType=application/x-orrindel-record;"));

    QFile mime(root + "/share/mime/packages/velquin-orrindel.xml");
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray types = mime.readAll();
    EXPECT_TRUE(types.contains("type=\"application/x-orrindel-record\""));
    EXPECT_TRUE(types.contains("<glob pattern=\"*.orrk\"/>"));
}
