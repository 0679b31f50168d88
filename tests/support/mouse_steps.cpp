#include "tests/support/mouse_steps.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <X11/Xlib.h>

std::vector<MouseStep> MouseSteps(const std::vector<ObservedEvent>& events,
                                  uint32_t ObservedEvent::*time) {
    std::vector<MouseStep> out;
    int lastX = -1, lastY = -1;
    for (const ObservedEvent& e : events) {
        if (e.IsKey()) continue;
        if (e.type == ObservedEvent::kMotion && e.x == lastX && e.y == lastY) continue;
        lastX = e.x;
        lastY = e.y;
        out.push_back({int(e.type), e.detail, e.x, e.y, e.*time});
    }
    return out;
}

std::string DumpSteps(const std::vector<MouseStep>& steps) {
    std::string out;
    for (const MouseStep& s : steps)
        out += std::to_string(s.type) + "/" + std::to_string(s.button) + "@" + std::to_string(s.x) +
               "," + std::to_string(s.y) + " t" + std::to_string(s.timeMs - steps[0].timeMs) + "; ";
    return out;
}

namespace {

// How far off a step may come whatever the record's pace: time slices a
// loaded machine gives the player, the server and the first step late.
constexpr double kSliceMs = 25;

}  // namespace

void ExpectStepsAtTheRecordsPace(const std::vector<MouseStep>& recorded, uint32_t recordedStart,
                                 const std::vector<MouseStep>& repeated, uint32_t repeatedStart,
                                 int divisor) {
    ASSERT_EQ(repeated.size(), recorded.size())
        << "recorded: " << DumpSteps(recorded) << "\nrepeated: " << DumpSteps(repeated);
    for (size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(repeated[i].type, recorded[i].type);
        EXPECT_EQ(repeated[i].button, recorded[i].button);
        EXPECT_EQ(repeated[i].x, recorded[i].x);
        EXPECT_EQ(repeated[i].y, recorded[i].y);
        const double want = double(int32_t(recorded[i].timeMs - recordedStart)) / divisor;
        const int got = int32_t(repeated[i].timeMs - repeatedStart);
        EXPECT_GT(got, std::min(0.75 * want, want - kSliceMs))
            << "at " << got << " ms for " << want << " ms: a wait of the record was not kept";
        EXPECT_LT(got, std::max(1.5 * want, want + kSliceMs))
            << "at " << got << " ms for " << want << " ms: slower than the record";
    }
}

unsigned ButtonsDownOnServer(Display* display) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
}
