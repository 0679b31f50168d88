// The event editor on a large record (needs an X display; tools/bench.sh
// gives it one):
//   event_editor_bench [EVENTS]   (default 1000000)
//  - open to shown: from the editor's creation to the end of the first
//    paint of its table, pointer path and timeline, and the memory that
//    added (peak resident memory, against the file's size);
//  - scrolling: the table jumped to 200 places through the record and
//    dragged down by a page 200 times, each repainted at once: the median
//    and the slowest step;
//  - edits on the whole record: deleting three events, halving every wait,
//    trimming the end, each with its undo, until the views are repainted.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/orrindel/orrindel_identity.h"
#include "bench/process_memory.h"
#include "engine/record/record_file.h"
#include "frames/recorder/event_editor_dlg.h"
#include "frames/recorder/event_path_view.h"
#include "frames/recorder/event_table_model.h"
#include "frames/recorder/event_timeline.h"
#include "frames/recorder/recorder_identity.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A user's session, over and over: a stroke of moves, a click, a few keys.
EventList Session(int n) {
    EventList list;
    list.Reserve(n);
    for (int i = 0; list.Count() < n; ++i) {
        const int phase = i % 60;
        const int16_t x = int16_t(200 + (i * 7) % 1400);
        const int16_t y = int16_t(150 + (i * 13) % 800);
        if (phase < 50) {
            list.Append({Move, x, y, 0, 8});
        } else if (phase == 50) {
            list.Append({LeftDown, x, y, 0, 90});
        } else if (phase == 51) {
            list.Append({LeftUp, x, y, 0, 200});
        } else {
            list.Append(
                {uint16_t(phase % 2 ? KeyUp : KeyDown), int16_t(0x41 + phase % 26), 0, 0, 40});
        }
    }
    return list;
}

// Paints of the watched widgets, counted.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    SetRecorderIdentity(OrrindelIdentity());
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir dir;
    const QString path = dir.filePath("Large.orrk");
    if (!SaveRecordFile(path, "a long session", Session(n))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileMb = double(QFile(path).size()) / (1024.0 * 1024.0);
    std::printf("record: %d events, file %.1f MB\n", n, fileMb);

    // Qt's own first-window costs (fonts, the style) are paid before the
    // measurement, as the main window has paid them when the editor opens.
    {
        QWidget warm;
        warm.show();
        QApplication::processEvents();
    }
    const long long rssBefore = StatusKb("VmRSS:");
    ResetPeak();
    const Clock::time_point start = Clock::now();
    CEventEditorDlg editor(dir.path());
    PaintCounter table, pathView, timeline;
    editor.Table()->viewport()->installEventFilter(&table);
    editor.PathView()->installEventFilter(&pathView);
    editor.Timeline()->installEventFilter(&timeline);
    QString error;
    if (!editor.Open(path, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double loaded = MsSince(start);
    editor.show();
    while (table.paints == 0 || pathView.paints == 0 || timeline.paints == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double shown = MsSince(start);
    const long long peak = StatusKb("VmHWM:");
    std::printf("open to shown: %.0f ms (loaded in %.0f ms)\n", shown, loaded);
    std::printf("memory: %.1f MB more resident at the peak, %.1f MB after (%.2f x the file)\n",
                double(peak - rssBefore) / 1024.0, double(StatusKb("VmRSS:") - rssBefore) / 1024.0,
                double(StatusKb("VmRSS:") - rssBefore) / 1024.0 / fileMb);

    QScrollBar* bar = editor.Table()->verticalScrollBar();
    auto step = [&](int value) {
        const Clock::time_point t = Clock::now();
        bar->setValue(value);
        editor.Table()->viewport()->repaint();
        return MsSince(t);
    };
    std::vector<double> jumps, pages;
    for (int i = 0; i < 200; ++i)
        jumps.push_back(step(int(int64_t(bar->maximum()) * ((i * 37) % 200) / 199)));
    bar->setValue(bar->maximum() / 2);
    for (int i = 0; i < 200; ++i) pages.push_back(step(bar->value() + bar->pageStep()));
    std::printf(
        "scroll: jumps median %.2f ms, slowest %.2f ms; pages median %.2f ms, slowest "
        "%.2f ms\n",
        Median(jumps), *std::max_element(jumps.begin(), jumps.end()), Median(pages),
        *std::max_element(pages.begin(), pages.end()));

    auto timed = [&](const char* what, auto edit) {
        const Clock::time_point t = Clock::now();
        edit();
        editor.Table()->viewport()->repaint();
        editor.PathView()->repaint();
        editor.Timeline()->repaint();
        const double made = MsSince(t);
        const Clock::time_point u = Clock::now();
        editor.Undo();
        editor.Table()->viewport()->repaint();
        editor.PathView()->repaint();
        editor.Timeline()->repaint();
        std::printf("%-28s %6.0f ms, undone in %6.0f ms\n", what, made, MsSince(u));
    };
    timed("delete three events:", [&] {
        editor.SelectRows({{n / 2, n / 2 + 3}});
        editor.DeleteSelected();
    });
    timed("halve every wait:", [&] {
        editor.SelectRows({{0, n}});
        editor.ScaleSelectedDelays(0.5);
    });
    timed("trim the end:", [&] { editor.TrimEnd(); });
    return 0;
}
