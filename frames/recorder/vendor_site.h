#pragma once

#include <QString>

// The vendor's support e-mail address, which the error report of a crashed
// run asks the user to send it to: setting SupportAddress of section
// Option, else the built-in address. (The vendor's site is the shell's:
// VendorSite, frames/shell/program_commands.h.)
QString SupportAddress();
