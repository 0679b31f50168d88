#include "recorder/engine/replay_status.h"

#include <atomic>

#include "recorder/engine/prog_dlg.h"

namespace {

class ProgressStatusLine : public StatusLineSeam {
  public:
    QString Text() override { return CProgDlg::CurrentStatusText(); }
    void SetText(const QString& text) override { CProgDlg::SetCurrentStatusText(text); }
};

std::atomic<StatusLineSeam*> g_statusLine{nullptr};

}  // namespace

StatusLineSeam& StatusLine() {
    if (StatusLineSeam* seam = g_statusLine.load(std::memory_order_acquire)) return *seam;
    static ProgressStatusLine progress;
    return progress;
}

void SetStatusLine(StatusLineSeam* seam) {
    g_statusLine.store(seam, std::memory_order_release);
}
