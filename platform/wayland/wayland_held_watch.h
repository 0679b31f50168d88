#pragma once

#include <cstdint>
#include <string>

struct WaylandDriverKind;

// Lets go of the pointer buttons a killed program left down. Compositors let
// go of a dead client's virtual keyboard keys, but sway and KWin keep its
// virtual pointer's buttons down. A watcher process, forked here before any
// thread and any connection, is told each button code as it goes down and
// up; when the program's end closes its socket with buttons still down, it
// connects through the same driver and releases just those codes. False when
// no watcher could be started.
bool GuardWaylandHeldButtons(const WaylandDriverKind& kind, const std::string& display);
