#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "frames/recorder/exit_status.h"
#include "platform/program_info.h"

// --help and --version of every program built, run for real: printed to
// standard output, exit status 0, before anything opens the display or
// touches the settings. Any other command line takes the program's usual road.

namespace {

const QStringList kBuilt = QString(VELQUIN_PROGRAMS_BUILT).split(' ', Qt::SkipEmptyParts);

const ProgramInfo* InfoOf(const QString& executable) {
    for (const ProgramInfo* info : {&kOrrindelInfo, &kCorvaneInfo, &kFennickInfo, &kSapphelInfo})
        if (executable == info->executable) return info;
    return nullptr;
}

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    bool touchedSettings = false;
};

// Runs a program in a fresh home, on the test's X server or with no display.
Outcome RunProgram(const QString& executable, const QStringList& args, bool withDisplay) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.remove("XDG_DOCUMENTS_DIR");
    if (!withDisplay) env.remove("DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString(VELQUIN_PROGRAM_DIR "/") + executable, args);
    Outcome run;
    // A program that went on to open its window would not end by itself.
    run.finished = p.waitForStarted(10000) && p.waitForFinished(20000);
    if (!run.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    run.touchedSettings = QDir(home.path() + "/config/Velquin").exists();
    return run;
}

TEST(InfoArguments, HelpAndVersionPrintAndExitBeforeTheDisplayOrSettings) {
    ASSERT_TRUE(kBuilt.contains("orrindel"));
    for (const QString& name : kBuilt) {
        const ProgramInfo* info = InfoOf(name);
        ASSERT_NE(info, nullptr) << name.toStdString();
        const QString version = QString(info->name) + " " VELQUIN_PRODUCT_VERSION "\n";
        const struct {
            const char* arg;
            QString expected;
        } cases[] = {{"--help", QString::fromUtf8(info->help)},
                     {"-h", QString::fromUtf8(info->help)},
                     {"--version", version}};
        for (const auto& c : cases) {
            for (bool withDisplay : {true, false}) {
                SCOPED_TRACE(name.toStdString() + " " + c.arg +
                             (withDisplay ? " with a display" : " without a display"));
                const Outcome run = RunProgram(name, {c.arg}, withDisplay);
                ASSERT_TRUE(run.finished);
                EXPECT_EQ(run.exitCode, 0);
                EXPECT_EQ(run.out, c.expected);
                EXPECT_EQ(run.err, "");
                EXPECT_FALSE(run.touchedSettings);
            }
        }
        EXPECT_TRUE(QString(info->help).startsWith("Usage: " + name + "\n"));
    }
}

// Orrindel's help lists the scheduler's keywords with their values and every
// exit status the program has.
TEST(InfoArguments, OrrindelHelpNamesTheSchedulerFormAndExitStatuses) {
    const QString help = QString::fromUtf8(kOrrindelInfo.help);
    for (const char* line : {"  noquit ", "  r N ", "  rtms N ", "  rts N ", "  rtm N ", "  rth N ",
                             "  d H:M:S ", "  s N "})
        EXPECT_TRUE(help.contains("\n" + QString(line))) << line;
    for (const ExitStatusEntry& e : kExitStatuses)
        EXPECT_TRUE(help.contains(QString("\n  %1 ").arg(e.status)))
            << e.status << " " << e.meaning;
    EXPECT_TRUE(help.contains("orrindel \"<OPTIONS> RECORD\""));
}

// Only a sole --help, -h or --version is taken: anything else is the
// program's own command line (for Orrindel a record path, which needs the
// display), so without a display the program says it cannot open one.
TEST(InfoArguments, OtherArgumentsKeepTheirMeaning) {
    const QStringList lines[] = {
        {"--helpx"}, {"--help", "report.orrk"}, {"-h", "-h"}, {"--version=1"}, {"-help"}};
    for (const QStringList& args : lines) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome run = RunProgram("orrindel", args, false);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.contains("cannot open the X display")) << run.err.toStdString();
    }
}

}  // namespace
