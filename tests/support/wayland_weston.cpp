#include "tests/support/wayland_weston.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "tests/support/wait.h"

bool HeadlessWeston::Start(std::string* reason) {
    if (QStandardPaths::findExecutable("weston").isEmpty()) {
        *reason = "weston is not installed (tools/install-deps.sh installs it)";
        return false;
    }
    if (!run_.isValid() ||
        !QFile::setPermissions(run_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner)) {
        *reason = "no runtime folder";
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", run_.path());
    weston_.setProcessEnvironment(env);
    weston_.setProcessChannelMode(QProcess::MergedChannels);
    weston_.start("weston", {"--backend=headless-backend.so", "--socket=wayland-weston",
                             "--no-config", "--idle-time=0"});
    if (!weston_.waitForStarted(TimeoutMs(Timeout::Slow)) ||
        !WaitUntil([&] { return QFileInfo::exists(Display()); }, Timeout::Slow)) {
        *reason = "weston did not start: " + weston_.readAll().toStdString();
        return false;
    }
    return true;
}

HeadlessWeston::~HeadlessWeston() {
    weston_.kill();
    weston_.waitForFinished(TimeoutMs(Timeout::Slow));
}
