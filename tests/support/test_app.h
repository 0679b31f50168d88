#pragma once

// Common set-up of every test process, before any test runs: the X11
// backend and Orrindel's identity, as Orrindel's main installs them.
void PrepareTestProcess();

// Common set-up of test processes that run widgets: message boxes are
// answered by script (see ui/message_box.h) and never block.
void PrepareTestApplication();
