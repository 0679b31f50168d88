#pragma once

#include "frames/recorder/recorder_identity.h"

// Orrindel: records and repeats the mouse and the keyboard.
const RecorderIdentity& OrrindelIdentity();
