#pragma once

#include "frames/recorder/recorder_identity.h"

// Runs the recorder frame and engines as another program (Corvane, say) for
// the life of the object; the identity in place before comes back after.
class ScopedIdentity {
  public:
    explicit ScopedIdentity(const RecorderIdentity& identity) : saved_(Identity()) {
        SetRecorderIdentity(identity);
    }
    ~ScopedIdentity() { SetRecorderIdentity(saved_); }

    ScopedIdentity(const ScopedIdentity&) = delete;
    ScopedIdentity& operator=(const ScopedIdentity&) = delete;

  private:
    RecorderIdentity saved_;
};
