#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

// Only a sole --help, -h or --version is taken; any other word beginning
// with "-" is a usage error (status 3, before the display or the settings),
// and the rest is the program's own command line (for Orrindel a record
// path, which needs the display).
TEST(InfoArguments, OtherArgumentsAreUsageErrorsOrTheProgramsOwn) {
    const struct {
        QStringList args;
        QString firstLine;
    } errors[] = {
        {{"--helpx"}, "orrindel: unknown option '--helpx'"},
        {{"--help", "report.orrk"}, "orrindel: '--help' takes no other arguments"},
        {{"-h", "-h"}, "orrindel: '-h' takes no other arguments"},
        {{"--version=1"}, "orrindel: unknown option '--version=1'"},
        {{"-help"}, "orrindel: unknown option '-help'"},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.args.join(' ').toStdString());
        const Outcome run = RunProgram("orrindel", e.args, false);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.startsWith(e.firstLine + "\nUsage: orrindel\n"))
            << run.err.toStdString();
        EXPECT_FALSE(run.touchedSettings);
    }
    for (const QStringList& args : {QStringList{"report.orrk"}, QStringList{"<r 2>", "-"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome run = RunProgram("orrindel", args, false);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("cannot open the X display")) << run.err.toStdString();
    }
}

// The help of every program names the same exit statuses, and writes a
// hotkey one way only ("Ctrl + F1", never "Ctrl+F1"); so do the README, the
// man pages and the help pages.
TEST(InfoArguments, EveryTextHasTheExitTableAndOneHotkeyNotation) {
    const QRegularExpression compact("\\b(Ctrl|Alt|Shift)\\+[A-Za-z0-9]");
    QStringList texts;
    for (const ProgramInfo* info : {&kOrrindelInfo, &kCorvaneInfo, &kFennickInfo, &kSapphelInfo})
        texts << QString::fromUtf8(info->help);
    QStringList files = {"README.md"};
    for (const char* name : {"orrindel", "corvane", "fennick", "sapphel"})
        files << QString("resources/man/%1.1").arg(name);
    for (const char* name : {"Orrindel", "Corvane", "Fennick", "Sapphel"})
        files << QString("resources/help/help-%1.html").arg(name);
    for (const QString& f : files) {
        QFile file(QString(VELQUIN_SOURCE_DIR "/") + f);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        texts << QString::fromUtf8(file.readAll());
    }
    for (int i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        SCOPED_TRACE(i < 4 ? "--help " + std::to_string(i) : files[i - 4].toStdString());
        EXPECT_FALSE(text.contains(compact)) << compact.match(text).captured(0).toStdString();
        for (const ExitStatusEntry& e : kExitStatuses) {
            const QRegularExpression line(QString("(\\n  |\\n\\.B |\\| |<td>)%1\\b").arg(e.status));
            EXPECT_TRUE(text.contains(line)) << e.status;
        }
    }
}

}  // namespace
