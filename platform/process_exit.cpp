#include "platform/process_exit.h"

#include <unistd.h>

#include <cstdio>

void ExitProcessNow(int status) {
    std::fflush(nullptr);
    _exit(status);
}
