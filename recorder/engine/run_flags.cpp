#include "recorder/engine/run_flags.h"

RunFlags& Flags() {
    static RunFlags flags;
    return flags;
}
