#pragma once

#include "engine/record/recorder_identity.h"

// Orrindel: records and repeats the mouse and the keyboard.
const RecorderIdentity& OrrindelIdentity();
