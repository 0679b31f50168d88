#include "engine/record/recorder_identity.h"

namespace {
RecordEngineIdentity& Stored() {
    static RecordEngineIdentity identity;
    return identity;
}
}  // namespace

const RecordEngineIdentity& EngineIdentity() {
    return Stored();
}

void SetEngineIdentity(const RecordEngineIdentity& identity) {
    Stored() = identity;
}
