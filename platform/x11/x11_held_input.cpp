#include "platform/x11/x11_held_input.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_input_watch.h"

void ReleaseHeldInputX11() {
    Display* display = OpenConnection();
    if (!display) return;
    ReleaseAllHeldOnServer(display);
    CloseConnection(display);
}
