#pragma once

// Common set-up of test processes that run widgets: message boxes are
// answered by script (see platform/message_box.h) and never block.
void PrepareTestApplication();
