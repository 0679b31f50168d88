#include "tests/support/program_under_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

ProgramUnderTest::ProgramUnderTest(const QString& program) : program_(program) {
    ok_ = root_.isValid() && QFileInfo::exists(program_) && QDir().mkpath(home()) &&
          QDir().mkpath(runtime()) &&
          // The runtime folder is private, as the session's own is.
          chmod(QFile::encodeName(runtime()).constData(), 0700) == 0;
}

ProgramUnderTest::~ProgramUnderTest() {
    for (auto& p : processes_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QProcess* ProgramUnderTest::Start(const QStringList& args, const QString& display) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home());
    env.insert("XDG_CONFIG_HOME", config());
    env.insert("XDG_RUNTIME_DIR", runtime());
    env.remove("XDG_DOCUMENTS_DIR");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root() + "/no-system-bus");
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    p->setProcessEnvironment(env);
    if (forwardErrors_) p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!workingFolder_.isEmpty()) p->setWorkingDirectory(workingFolder_);
    if (wrapper_.isEmpty()) {
        p->start(program_, args);
    } else {
        p->start(wrapper_.first(), wrapper_.mid(1) + QStringList{program_} + args);
    }
    processes_.push_back(std::move(p));
    return processes_.back().get();
}

bool ProgramUnderTest::Finished(int timeoutMs) {
    QProcess* p = process();
    return !p || p->state() == QProcess::NotRunning || p->waitForFinished(timeoutMs);
}
