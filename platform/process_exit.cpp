#include "platform/process_exit.h"

#include <unistd.h>

#include <cstdio>

#include "platform/input_seam.h"

void ExitProcessNow(int status) {
    // Nothing injected stays held down after the process.
    ReleaseHeldInputForGood();
    std::fflush(nullptr);
    _exit(status);
}
