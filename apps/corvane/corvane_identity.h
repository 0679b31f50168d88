#pragma once

#include "frames/recorder/recorder_identity.h"

// Corvane: records and repeats the mouse only, with fixed hotkeys.
const RecorderIdentity& CorvaneIdentity();
