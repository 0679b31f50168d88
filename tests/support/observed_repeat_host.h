#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <cstdint>

#include "engine/replay/repeat_rules.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/repeat_run.h"
#include "platform/clock.h"

// The progress window of the run under way, or nullptr.
inline CProgDlg* LiveProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<CProgDlg*>(w)) return progress;
    return nullptr;
}

// The main window's own host of a repeat run, watched: what the run showed
// and asked of it, as its user would have seen it. Everything it does is
// the window host's.
class ObservedRepeatHost : public RepeatWindowHost {
  public:
    using RepeatWindowHost::RepeatWindowHost;

    struct Status {
        QString text;
        int64_t atUs;  // NowUs as it was shown
    };
    // The run's own status lines, in order (not the pause's, from the player).
    std::vector<Status> statuses;
    bool countdownShown = false;
    bool noticeAsked = false;  // the run asked for the hand-move notice
    // The run's flags as its progress window went.
    bool handMoved = false;
    bool userStopped = false;

    QStringList Texts() const {
        QStringList texts;
        for (const Status& s : statuses) texts << s.text;
        return texts;
    }
    // Passes asked of the player: one status line at the start of each.
    int Passes() const {
        int n = 0;
        for (const Status& s : statuses) n += s.text != kDelayStatusText;
        return n;
    }

    void SetText(const QString& text) override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            statuses.push_back({text, NowUs()});
        RepeatWindowHost::SetText(text);
    }
    void OpenProgress(RunFlags& flags, uint32_t totalMs) override {
        flags_ = &flags;
        RepeatWindowHost::OpenProgress(flags, totalMs);
    }
    void CloseProgress() override {
        if (flags_) {
            handMoved = flags_->HandMoved != 0;
            userStopped = flags_->UserStopped != 0;
        }
        flags_ = nullptr;
        RepeatWindowHost::CloseProgress();
    }
    void ShowHandMoveNotice() override {
        noticeAsked = true;
        RepeatWindowHost::ShowHandMoveNotice();
    }
    bool RunCountdown() override {
        countdownShown = true;
        return RepeatWindowHost::RunCountdown();
    }

  private:
    RunFlags* flags_ = nullptr;
};
