#pragma once

#include "platform/wait.h"

// The flags of one recording or repeat run, owned by its session and shared
// between the user-interface thread and the player thread. Each is written by one side at a
// time and only tested by the other; relaxed atomics keep that free of data
// races without ordering costs. Every store wakes the waits (WakingFlag), so
// a wait for Stop, a pause or the end of a pass sleeps until it comes.
struct RunFlags {
    WakingFlag Stop{0};
    WakingFlag PassRequest{0};
    WakingFlag Paused{0};
    WakingFlag UserStopped{0};
    WakingFlag HandMoved{0};
};

// One run of a kind at a time (a recording, a repeat): Enter is false, and
// changes nothing, while one is under way. Used on the user-interface thread.
class RunGuard {
  public:
    bool Enter() {
        if (set_) return false;
        set_ = true;
        return true;
    }
    void Leave() { set_ = false; }
    bool Set() const { return set_; }

  private:
    bool set_ = false;
};
