#pragma once

#include <QString>

#include "frames/shell/program_identity.h"

// What makes one program of the auto-input frame itself (Fennick, Sapphel):
// the program's identity for the shell (its name, which also names the data
// folder, single-instance names, pictures, help page) and the window's
// captions. The frame takes everything program-specific that is not a
// control or the run from here.
struct AutoInputIdentity : ProgramIdentity {
    // Captions of the Start and Stop buttons.
    QString startText;  // "Start": the window adds " (Ctrl + F1)" while that is registered
    QString stopText;   // "Stop", likewise with Ctrl + F2
    // The caption bar has a minimise box.
    bool minimizeBox = false;
};
