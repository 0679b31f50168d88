#pragma once

#include <QString>

#include "frames/shell/program_identity.h"
#include "platform/single_instance.h"

class QWidget;

// The single-instance hand-over every program does at start: one copy per
// user (and display) under the identity's lock and socket names. The first
// copy brings its window forward when a later start asks; what a later
// start does besides asking is the program's.
class ProgramInstance {
  public:
    explicit ProgramInstance(const ProgramIdentity& identity);

    SingleInstance::Claim Claim() { return instance_.ClaimInstance(); }
    // After a failed claim: "<name> cannot start." and why, for the user.
    // Without the lock one copy could not tell another, so nothing runs.
    QString StartFailureText() const;
    // A later copy: asks the first to bring its window forward; false when
    // none answered in time.
    bool AskFirstToActivate() { return instance_.AskFirstToActivate(); }
    // The first copy: window comes forward at each request, un-minimised
    // when the identity restores on activation.
    void BringForwardOnRequest(QWidget* window);

  private:
    QString programName_;
    bool restoreOnActivate_;
    SingleInstance instance_;
};
