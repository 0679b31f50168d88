#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A program of the suite run for real by an end-to-end test, in a fresh home
// of the test's own: HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into a
// temporary folder, and no documents folder comes from the environment.
// Every copy started is killed when this goes, if it still runs. No copy can
// reach the system bus (and so power the machine off): its address names a
// socket that does not exist.
class ProgramUnderTest {
  public:
    explicit ProgramUnderTest(const QString& program);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // The program exists and its home and runtime folders were made.
    bool Ok() const { return ok_; }
    const QString& program() const { return program_; }

    QString root() const { return root_.path(); }
    QString home() const { return root_.path() + "/home"; }
    QString config() const { return home() + "/.config"; }
    QString runtime() const { return root_.path() + "/run"; }
    // The default records folder in this home.
    QString records() const { return home() + "/Documents/Velquin/Records"; }

    // The program's error output goes to the test's own instead of being kept.
    void ForwardErrors(bool forward) { forwardErrors_ = forward; }
    // Copies are started through this command line, the program and its
    // arguments appended (empty: the program itself). The wrapper must exec
    // the program, so that the process is the program's.
    void SetWrapper(const QStringList& wrapper) { wrapper_ = wrapper; }
    // The current folder copies start in (empty: the test's own).
    void SetWorkingFolder(const QString& folder) { workingFolder_ = folder; }

    // Starts a copy with these arguments (on another display when one is
    // named); the caller waits for it to have started.
    QProcess* Start(const QStringList& args = {}, const QString& display = QString());
    // The copy started last; nullptr before the first.
    QProcess* process() const { return processes_.empty() ? nullptr : processes_.back().get(); }
    // The last copy has ended, or ends within timeoutMs.
    bool Finished(int timeoutMs);

  private:
    QString program_;
    QTemporaryDir root_;
    bool ok_ = false;
    bool forwardErrors_ = false;
    QStringList wrapper_;
    QString workingFolder_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};
