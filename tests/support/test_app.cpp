#include "tests/support/test_app.h"
#include "tests/support/scripted_message_boxes.h"

#include "apps/orrindel/orrindel_identity.h"
#include "platform/backend.h"
#include "platform/x11/x11_backend.h"
#include "ui/message_box.h"

void PrepareTestProcess() {
    InstallBackend(X11Backend());
    SetRecorderIdentity(OrrindelIdentity());
}

void PrepareTestApplication() {
    // A box that a test did not expect fails loudly instead of waiting for a
    // person who is not there.
    ScriptedMessageBoxes::Install();
}
