#pragma once

#include <cstdint>

// What the tests' fake /dev/uinput (tests/fake_evdev) sends the fake kernel
// (fake_uinput_kernel.h) over a packet socket: one message per ioctl or
// write, the payload after the header. The socket closing is the device's
// file closing, as the kernel sees it when a process ends.
struct FakeUinputHeader {
    uint32_t kind = 0;     // FakeUinputKind
    uint32_t request = 0;  // the ioctl's request
    int64_t stampNs = 0;   // CLOCK_MONOTONIC when the call was made
};

enum FakeUinputKind : uint32_t { kFakeUinputIoctl = 1, kFakeUinputWrite = 2 };

// The environment variables the fake reads.
inline constexpr char kFakeInputDirVar[] = "VELQUIN_FAKE_INPUT_DIR";          // eventN files: evemu
inline constexpr char kFakeUinputSocketVar[] = "VELQUIN_FAKE_UINPUT_SOCKET";  // the fake kernel
