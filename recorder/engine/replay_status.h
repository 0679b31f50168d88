#pragma once

#include <QString>

#include <functional>
#include <mutex>

class QObject;

// The progress window's status line as both threads of a repeat run see it.
// The repeat run installs a sink that shows a text on the window and sets
// its own texts through SetText too, so the player thread can read the
// current text (to put it back after a pause) without waiting for the
// user-interface thread.
class StatusLineSeam {
  public:
    using Sink = std::function<void(const QString&)>;

    // The sink receives every text set, on the setting thread; an empty
    // sink shows nothing.
    void Install(Sink sink);
    // Any thread: remembers the text and passes it to the sink.
    void SetText(const QString& text);
    // The last text set.
    QString Text() const;

  private:
    mutable std::mutex mutex_;
    Sink sink_;
    QString text_;
};

StatusLineSeam& StatusLine();

// A sink that runs apply on receiver's thread: directly when called there,
// else queued to its event loop (and dropped once receiver is gone).
StatusLineSeam::Sink QueuedStatusSink(QObject* receiver, std::function<void(const QString&)> apply);

// "Paused, Press %s to Continue" with the text of the pause hotkey setting.
QString PausedStatusText();
