#pragma once

#include <functional>

// Powering the computer off. The desktop's login manager (systemd-logind)
// decides, through its own policy, whether this user may; nothing here asks
// for a password or for root.

// Asks the system to power off now. True when the request was accepted (the
// machine is going down); false when it was refused or nobody answered.
bool ShutDownComputer();

// What ShutDownComputer does instead of asking the system, while set. Test
// programs install one at start (tests/support), so no test can ever power
// a machine off. An empty handler restores the real request.
using ShutdownHandler = std::function<bool()>;
void SetShutdownHandler(ShutdownHandler handler);
