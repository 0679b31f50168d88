#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/keysym.h>

// The titles X shows for Orrindel's windows, read back from the window
// manager's client list as a task bar would: each exactly as the window
// names itself, with nothing appended.

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");
constexpr int kWaitMs = 20000;  // generous: the machine is shared

class WindowTitles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QFileInfo::exists(kProgram)) << kProgram.toStdString();
        home_ = root_.path() + "/home";
        runtime_ = root_.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(home_));
        ASSERT_TRUE(QDir().mkpath(runtime_));
        chmod(QFile::encodeName(runtime_).constData(), 0700);
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(user_.Ok());
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    // Starts the program over an empty records folder, so Edit Record has
    // nothing to edit and says so.
    void Start() {
        const QString data = home_ + "/.config/Velquin/Orrindel";
        ASSERT_TRUE(QDir().mkpath(data));
        const QString records = root_.path() + "/empty";
        ASSERT_TRUE(QDir().mkpath(records));
        QFile conf(data + "/conf.ini");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Option]\nRecordDirectory=" + QFile::encodeName(records) + "\n");
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_);
        env.insert("XDG_CONFIG_HOME", home_ + "/.config");
        env.insert("XDG_RUNTIME_DIR", runtime_);
        env.remove("XDG_DOCUMENTS_DIR");
        program_.setProcessEnvironment(env);
        program_.setProgram(kProgram);
        program_.start();
        ASSERT_TRUE(program_.waitForStarted(kWaitMs));
    }

    QStringList Titles() {
        QStringList titles;
        for (unsigned long w : windows_.WindowsOfPid(program_.processId())) {
            if (windows_.IsMapped(w)) titles << windows_.Title(w);
        }
        return titles;
    }
    // The mapped window of the program with this title, once it shows; 0 on
    // time-out.
    unsigned long WaitForTitle(const QString& title) {
        unsigned long found = 0;
        WaitUntil(
            [&] {
                for (unsigned long w : windows_.WindowsOfPid(program_.processId())) {
                    if (windows_.IsMapped(w) && windows_.Title(w) == title) found = w;
                }
                return found != 0;
            },
            kWaitMs);
        return found;
    }
    // A mapped window of the program other than w, once one shows; 0 on
    // time-out.
    unsigned long WaitForOther(unsigned long w) {
        unsigned long found = 0;
        WaitUntil(
            [&] {
                for (unsigned long other : windows_.WindowsOfPid(program_.processId())) {
                    if (other != w && windows_.IsMapped(other)) found = other;
                }
                return found != 0;
            },
            kWaitMs);
        return found;
    }
    bool WaitUntilActive(unsigned long w) {
        return WaitUntil([&] { return windows_.ActiveWindow() == w; }, kWaitMs);
    }
    bool WaitUntilGone(unsigned long w) {
        return WaitUntil([&] { return !windows_.IsMapped(w); }, kWaitMs);
    }

    QTemporaryDir root_;
    QString home_, runtime_;
    XWindows windows_;
    XUser user_;
    QProcess program_;
};

TEST_F(WindowTitles, DialogsAndMessageBoxesShowTheirOwnCaptions) {
    Start();
    const unsigned long main = WaitForTitle("Orrindel");
    ASSERT_NE(main, 0u) << Titles().join(" | ").toStdString();
    ASSERT_TRUE(WaitUntilActive(main));

    // Tools > Options.
    user_.Tap(XK_t, {XK_Alt_L});
    user_.Tap(XK_o);
    const unsigned long options = WaitForTitle("Options");
    ASSERT_NE(options, 0u) << Titles().join(" | ").toStdString();
    ASSERT_TRUE(WaitUntilActive(options));
    user_.Tap(XK_Escape);
    ASSERT_TRUE(WaitUntilGone(options));
    ASSERT_TRUE(WaitUntilActive(main));

    // Edit > Edit Record over an empty library: a message box named after
    // the program.
    user_.Tap(XK_e, {XK_Alt_L});
    user_.Tap(XK_Return);
    const unsigned long message = WaitForOther(main);
    ASSERT_NE(message, 0u) << Titles().join(" | ").toStdString();
    EXPECT_EQ(windows_.Title(message), "Orrindel");
    ASSERT_TRUE(WaitUntilActive(message));
    user_.Tap(XK_Return);
    EXPECT_TRUE(WaitUntilGone(message));
}

}  // namespace
