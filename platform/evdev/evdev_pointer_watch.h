#pragma once

#include <functional>
#include <memory>
#include <string>

// Pointer motion from the seat's evdev pointing devices (mice, trackballs,
// tablets), the hand-move detection of a replay where the desktop tells a
// program nothing about the pointer. The replay's own uinput devices are
// left out, so its moves are never taken for a hand on the mouse. Devices
// plugged in while it watches are watched too.
//
// The devices are read by a thread of the watcher's own that sleeps in
// poll() until something comes, so watching costs nothing while the
// pointer rests.
// One batch of motion: the relative devices' motion summed, in the
// devices' own units (no acceleration applied), and where an absolute
// device put the pointer last, as a fraction of its range (0..1), -1 where
// none moved.
struct EvdevPointerMotion {
    int dx = 0, dy = 0;
    double absX = -1, absY = -1;
};

class EvdevPointerWatch {
  public:
    explicit EvdevPointerWatch(std::string deviceFolder = "/dev/input");
    ~EvdevPointerWatch();
    EvdevPointerWatch(const EvdevPointerWatch&) = delete;
    EvdevPointerWatch& operator=(const EvdevPointerWatch&) = delete;

    // Starts calling onMotion, on the watcher's thread, once for each batch
    // of motion read; false (and nothing started) when the device folder
    // cannot be watched. A running watch is stopped first.
    bool Start(std::function<void()> onMotion);
    // The same, telling each batch's motion.
    bool Start(std::function<void(const EvdevPointerMotion&)> onMotion);
    // No call of onMotion is under way or to come when it returns.
    void Stop();

  private:
    struct State;
    std::string folder_;
    std::unique_ptr<State> state_;
};
