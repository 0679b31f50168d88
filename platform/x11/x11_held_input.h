#pragma once

// Lets go, through XTest, of every key and pointer button that is down on
// the display. The server keeps XTest's presses apart from those of real
// devices and drops a release of a key or button XTest does not hold, so
// this frees what injected input left down (a run that ended abruptly)
// while keys a person holds stay down.
void ReleaseHeldInputX11();
