#include "tests/support/test_app.h"

#include "platform/message_box.h"

void PrepareTestApplication() {
    // A box that a test did not expect fails loudly instead of waiting for a
    // person who is not there.
    ScriptedMessageBoxes::Install();
}
