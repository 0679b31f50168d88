#include "frames/shell/program_instance.h"

#include <QWidget>

#include "ui/window_forward.h"

ProgramInstance::ProgramInstance(const ProgramIdentity& identity)
    : programName_(identity.programName),
      restoreOnActivate_(identity.restoreOnActivate),
      instance_(identity.lockName, identity.socketName) {}

QString ProgramInstance::StartFailureText() const {
    return QStringLiteral("%1 cannot start.\n%2").arg(programName_, instance_.FailureText());
}

void ProgramInstance::BringForwardOnRequest(QWidget* window) {
    const bool restore = restoreOnActivate_;
    QObject::connect(&instance_, &SingleInstance::activationRequested, window,
                     [window, restore] { BringWindowForward(window, restore); });
}
