#include "engine/record/recorder_settings.h"
#include "engine/replay/replay.h"

// What the replay takes from the rest of the program: the system version
// that start-up read.

bool UseAbsoluteMoves() {
    const RecorderFolders& f = Folders();
    return f.osMajor > 6 || (f.osMajor == 6 && f.osMinor > 1);
}
