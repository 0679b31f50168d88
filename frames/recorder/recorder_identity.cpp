#include "frames/recorder/recorder_identity.h"

namespace {
RecorderIdentity& Stored() {
    static RecorderIdentity identity;
    return identity;
}
}  // namespace

const RecorderIdentity& Identity() {
    return Stored();
}

void SetRecorderIdentity(const RecorderIdentity& identity) {
    Stored() = identity;
    RecordEngineIdentity engine = identity.engine;
    engine.programName = identity.programName;
    SetEngineIdentity(engine);
}
