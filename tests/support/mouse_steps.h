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

// Expects a repeat to reach the display as recorded: the same steps (kind,
// button, place) in the same order, and each step's time since the first
// step of its pass (recordedStart, repeatedStart) nearer the recorded time,
// divided by the speed's divisor, than the time at half or twice that speed,
// or within 25 ms of it (a loaded machine's time slice). That tells a pass
// played at its speed from a lost or doubled wait and from the speeds beside
// it, whatever the load; how close each wait keeps to its millisecond is
// bench/replay_bench's to show.
void ExpectStepsAtTheRecordsPace(const std::vector<MouseStep>& recorded, uint32_t recordedStart,
                                 const std::vector<MouseStep>& repeated, uint32_t repeatedStart,
                                 int divisor = 1);

// The pointer's buttons held on the X server now, as a mask of Button1Mask..Button5Mask.
unsigned ButtonsDownOnServer(Display* display);
