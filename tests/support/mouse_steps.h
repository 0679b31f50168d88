#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/x_observer.h"

typedef struct _XDisplay Display;

// A mouse event as the display saw it.
struct MouseStep {
    int type = 0;
    unsigned button = 0;
    int x = 0;
    int y = 0;
    uint32_t timeMs = 0;
};

// The mouse events, motion only where the pointer really moved (a click
// placed on the spot where the pointer already is adds nothing), each timed
// by the given field of the observed event.
std::vector<MouseStep> MouseSteps(const std::vector<ObservedEvent>& events,
                                  uint32_t ObservedEvent::*time);

// The steps as "type/button@x,y t<ms since the first>; ...", for failure messages.
std::string DumpSteps(const std::vector<MouseStep>& steps);

// The pointer's buttons held on the X server now, as a mask of Button1Mask..Button5Mask.
unsigned ButtonsDownOnServer(Display* display);
