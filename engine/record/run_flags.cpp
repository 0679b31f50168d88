#include "engine/record/run_flags.h"

RunFlags& Flags() {
    static RunFlags flags;
    return flags;
}
