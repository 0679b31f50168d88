#pragma once

#include <QString>

// A status line the replay's pause reads and sets from the player thread:
// the run's host is one (the progress window's line), and a test may put a
// stand-in in its place. Both calls may come from any thread.
class StatusLineSeam {
  public:
    virtual ~StatusLineSeam() = default;
    virtual QString Text() = 0;
    virtual void SetText(const QString& text) = 0;
};
