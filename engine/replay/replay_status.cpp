#include "engine/replay/replay_status.h"

#include <atomic>
#include <mutex>

namespace {

class NoStatusLine : public StatusLineSeam {
  public:
    QString Text() override { return QString(); }
    void SetText(const QString&) override {}
};

std::atomic<StatusLineSeam*> g_statusLine{nullptr};

std::mutex& PausedLock() {
    static std::mutex lock;
    return lock;
}

QString& PausedText() {
    static QString text;
    return text;
}

}  // namespace

StatusLineSeam& StatusLine() {
    if (StatusLineSeam* seam = g_statusLine.load(std::memory_order_acquire)) return *seam;
    static NoStatusLine none;
    return none;
}

StatusLineSeam* SetStatusLine(StatusLineSeam* seam) {
    return g_statusLine.exchange(seam, std::memory_order_acq_rel);
}

void SetPausedStatusText(const QString& text) {
    std::lock_guard lock(PausedLock());
    PausedText() = text;
}

QString PausedStatusText() {
    std::lock_guard lock(PausedLock());
    return PausedText();
}
