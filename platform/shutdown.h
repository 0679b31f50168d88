#pragma once

#include <QString>

#include <functional>

// Powering the computer off. The desktop's login manager (systemd-logind)
// decides, through its own policy, whether this user may; nothing here asks
// for a password or for root.

// Asks the system to power off now. True when the request was accepted (the
// machine is going down); false when it was refused or nobody answered, with
// *reason (when given) set to what the system said.
bool ShutDownComputer(QString* reason = nullptr);

// What ShutDownComputer does instead of asking the system, while set (an
// empty handler: the real request again); returns the one it replaced.
using ShutdownHandler = std::function<bool(QString* reason)>;
ShutdownHandler SetShutdownHandler(ShutdownHandler handler);
