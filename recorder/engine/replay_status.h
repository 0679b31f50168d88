#pragma once

#include <QString>

// The progress window's status line as the pause of the replay sees it: the
// current progress window's (CProgDlg::CurrentStatusText and
// SetCurrentStatusText, safe from the player thread) unless a test has put
// a stand-in in its place.
class StatusLineSeam {
  public:
    virtual ~StatusLineSeam() = default;
    virtual QString Text() = 0;
    virtual void SetText(const QString& text) = 0;
};

StatusLineSeam& StatusLine();
void SetStatusLine(StatusLineSeam* seam);  // nullptr restores the progress window's

// "Paused, Press %s to Continue" with the text of the pause hotkey setting.
QString PausedStatusText();
