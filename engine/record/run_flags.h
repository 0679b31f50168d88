#pragma once

#include <atomic>

// The process-wide flags recording and repeating share between the user
// interface thread and the player thread. Each is written by one side at a
// time and only tested by the other; relaxed atomics keep that free of data
// races without ordering costs.
struct RunFlags {
    std::atomic<int> Stop{0};
    std::atomic<int> PassRequest{0};
    std::atomic<int> Paused{0};
    std::atomic<int> UserStopped{0};
    std::atomic<int> HandMoved{0};
};

RunFlags& Flags();
