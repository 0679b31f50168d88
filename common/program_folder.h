#pragma once

#include <QString>

// The folder the running program was started from, where its Skin/ and
// images/ folders lie.
QString CommonProgramFolder();
