#pragma once

#include <QString>

// The status line the pause of the replay reads and sets, from the player
// thread: the progress window registers itself as it (SetStatusLine), and a
// test may put a stand-in in its place.
class StatusLineSeam {
  public:
    virtual ~StatusLineSeam() = default;
    virtual QString Text() = 0;
    virtual void SetText(const QString& text) = 0;
};

// The registered status line; without one, a line that keeps nothing.
StatusLineSeam& StatusLine();
// Puts a status line in place (nullptr: none); returns the one it replaced.
StatusLineSeam* SetStatusLine(StatusLineSeam* seam);

// The text the pause shows while it holds the replay ("Paused, Press Ctrl + P
// to Continue"), formed by whoever starts the run; from any thread.
void SetPausedStatusText(const QString& text);
QString PausedStatusText();
