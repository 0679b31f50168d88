#pragma once

#include <QList>
#include <QStringList>

#include <cstdint>

class RecorderWindow;

// One repeat run of the main window's selected record (the Repeat command,
// the start-repeating hotkey, a double click in the library and the command
// line all end up here). Runs on the user-interface thread and keeps
// pumping its events; the events are played by a player thread.
void RepeatRun(RecorderWindow* dlg);

// What the last run did, as its user would have seen it.
struct RepeatRunReport {
    QStringList statuses;    // every status line the run showed, in order
    int passes = 0;          // passes asked of the player thread
    QList<uint32_t> delays;  // seconds drawn for each delay between passes
    bool noticeShown = false;
    bool countdownShown = false;
};
const RepeatRunReport& LastRepeatRun();
