#pragma once

#include <memory>

#include "platform/input_grab.h"

// Point capture's grab on compositors with the layer shell (wlroots ones):
// a transparent surface over each output in the overlay layer, taking the
// keyboard exclusively, on a connection of its own served from the creating
// thread's event loop. While it is up every click and key press lands on it
// instead of any window, the pointer shows a cross-hair, and each motion
// tells the input seam where the pointer is (WaylandPointerSeen), which is
// how point capture reads the cursor on Wayland. Grab fails where the
// compositor has no layer shell.
std::unique_ptr<InputGrab> CreateWaylandInputGrab();
