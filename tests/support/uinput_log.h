#pragma once

#include <QPoint>

#include <linux/input.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_uinput_kernel.h"

struct EvemuDevice;

// What our uinput keyboard and pointer wrote to the fake kernel
// (fake_uinput_kernel.h), read as the devices' users read it.
struct UinputLog {
    const FakeUinputDevice* keyboard = nullptr;
    const FakeUinputDevice* pointer = nullptr;
    std::vector<input_event> keys;     // the keyboard's EV_KEY, in order
    std::vector<input_event> buttons;  // the pointer's EV_KEY and EV_REL (buttons, wheel)
    std::vector<QPoint> points;        // the pointer's place in each frame that sets it
    // Every frame (up to its SYN_REPORT): when written, and whether the pointer's.
    std::vector<std::pair<int64_t, bool>> frames;
    // When each frame was written that a user's program would see as an event:
    // a key, a button or the wheel, or a move to another place. In stamp order.
    std::vector<int64_t> eventStampsNs;
};

// Reads the first keyboard and pointer named as ours (the devices of the
// first thread that injected); false with *error when either is missing.
// The log points into devices, which must outlive it.
bool ReadUinputLog(const std::vector<FakeUinputDevice>& devices, UinputLog* log,
                   std::string* error);

// The keys, buttons and wheel of an evemu recording as a uinput device sends
// them again (auto-repeat left out), to compare with UinputLog's keys or buttons.
std::vector<input_event> KeysOfStream(const EvemuDevice& device);
// "type:code=value ..." for a readable comparison.
std::string DescribeEvents(const std::vector<input_event>& events);

// How far each stamp's distance from the first is off the wanted one (in
// ms, sorted); stampsNs and wantMs pair up from their firsts.
std::vector<double> GapErrorsMs(const std::vector<int64_t>& stampsNs,
                                const std::vector<int64_t>& wantMs);

// Whether the devices are what a killed process leaves to the kernel: each
// made, its file closed without UI_DEV_DESTROY, and nothing held any more;
// *released gets what the kernel let go of as the files closed, *why what
// is wrong when false.
bool LeftByAKilledProcess(const std::vector<FakeUinputDevice>& devices,
                          std::set<unsigned>* released, std::string* why);
