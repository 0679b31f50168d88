#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/record/record_file.h"
#include "frames/recorder/exit_status.h"
#include "tests/support/mouse_steps.h"
#include "tests/support/program_under_test.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// The text form through the real programs, and the event editor driven from
// the keyboard as a person would: the edited record repeats with the edited
// gaps.

namespace {

const QString kOrrindel = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");
const QString kCorvane = QStringLiteral(VELQUIN_PROGRAM_DIR "/corvane");

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Outcome RunProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(TimeoutMs(Timeout::Program))) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray U32(uint32_t v) {
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

QByteArray Chunk(uint32_t type, const QByteArray& payload) {
    return U32(uint32_t(8 + payload.size())) + U32(type) + payload;
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

RecordEvent Ev(uint16_t kind, int x, int y, uint32_t delay) {
    return {kind, int16_t(x), int16_t(y), 0, delay};
}

}  // namespace

// Record files made by hand and by other programs' versions, exported and
// imported again by both programs, come back byte for byte; a wrong line
// is named with its number, and nothing is written.
TEST(EventEditorE2E, ExportAndImportGiveTheSameBytes) {
    QTemporaryDir dir;
    const QByteArray twoEvents =
        Chunk(3, QByteArray("\x00\x00\x05\x00\x06\x00\x00\x00\x0a\x00\x00\x00"
                            "\x08\x00\x0d\x00\x00\x00\x00\x00\xff\xff\xff\xff",
                            24));
    const QByteArray header = Chunk(4, QByteArray(112, 'h'));
    struct Vector {
        const char* name;
        QString program;
        QByteArray bytes;
    };
    std::vector<Vector> vectors = {
        {"ansi.orrk", kOrrindel,
         QByteArray("ORRK\x01\0\0\0\0\0\0\0\0\0\0\0\x04\0\0\0", 20) + header +
             Chunk(4, QByteArray("Caf\xe9\0", 5)) + twoEvents + Chunk(1, {})},
        {"crlf.corv", kCorvane, *BuildRecordFile("one\r\ntwo\r\n", EventList(), "CORV")},
        {"trailing.orrk", kCorvane,
         QByteArray("XXXX\x02\0\0\0\x07\0\0\0\0\0\0\0\x09\0\0\0", 20) + header +
             Chunk(4, QByteArray("\0\0", 2)) + twoEvents + "tail"},
    };
    const QDir corpus(VELQUIN_SOURCE_DIR "/tests/fuzz/corpus/record_file");
    for (const QString& name : corpus.entryList(QDir::Files))
        vectors.push_back({"corpus", kOrrindel, Bytes(corpus.filePath(name))});
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.name);
        const QString record = dir.filePath(v.name);
        const QString text = dir.filePath("record.txt");
        const QString back = dir.filePath("back");
        QFile::remove(back);
        Put(record, v.bytes);
        const Outcome out = RunProgram(v.program, {"--export", record});
        ASSERT_EQ(out.status, 0) << out.err.toStdString();
        Put(text, out.out);
        const Outcome in = RunProgram(v.program, {"--import", text, back});
        ASSERT_EQ(in.status, 0) << in.err.toStdString();
        EXPECT_EQ(Bytes(back), v.bytes) << out.out.toStdString();
        // A second import over it needs --force.
        EXPECT_EQ(RunProgram(v.program, {"--import", text, back}).status,
                  ExitStatus::TextNotConverted);
        EXPECT_EQ(RunProgram(v.program, {"--import", "--force", text, back}).status, 0);
    }

    const QString text = dir.filePath("wrong.txt");
    Put(text, "magic ORRK\ndescription \"x\"\n10 Move 1 2\n10 LeftDown 1\n");
    const Outcome wrong = RunProgram(kOrrindel, {"--import", text, dir.filePath("wrong.orrk")});
    EXPECT_EQ(wrong.status, ExitStatus::TextNotConverted);
    EXPECT_TRUE(wrong.err.contains(text.toUtf8() + ":4: y is missing")) << wrong.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("wrong.orrk")));
    const Outcome missing = RunProgram(kOrrindel, {"--export", dir.filePath("none.orrk")});
    EXPECT_EQ(missing.status, 4);
    EXPECT_TRUE(missing.out.isEmpty());
}

// In the editor: delete three events, halve the waits of a selection of
// all, trim the end, undo that, save. The repeat of the saved record plays
// the clicks with the edited gaps, to the millisecond.
TEST(EventEditorE2E, TheEditedRecordRepeatsWithTheEditedGaps) {
    XUser user;
    XWindows windows;
    XWindowWatcher watch;
    ASSERT_TRUE(user.Ok());
    ASSERT_TRUE(watch.Ok());
    RecorderDriver orrindel(OrrindelRecorder(), user, windows);
    ASSERT_TRUE(orrindel.Ok());
    orrindel.program().ForwardErrors(true);
    user.MoveTo(10, 10);

    ASSERT_TRUE(QDir().mkpath(orrindel.records()));
    const QString path = orrindel.records() + "/Edit.orrk";
    EventList events;
    for (const RecordEvent& e :
         {Ev(Move, 100, 100, 80), Ev(LeftDown, 100, 100, 120), Ev(LeftUp, 100, 100, 160),
          Ev(Move, 200, 150, 80), Ev(RightDown, 200, 150, 140), Ev(RightUp, 200, 150, 180),
          Ev(Move, 300, 200, 100), Ev(LeftDown, 300, 200, 200), Ev(LeftUp, 300, 200, 240),
          Ev(Move, 400, 250, 60), Ev(Move, 420, 260, 0)})
        events.Append(e);
    ASSERT_TRUE(SaveRecordFile(path, "to edit", events));

    XTargetWindow target;  // the repeat's clicks land on it, not on openbox's desktop
    const unsigned long main = orrindel.Start();
    ASSERT_NE(main, 0u) << "main window never shown";

    // Edit > Edit Events (the third item), once the menu is up.
    {
        XWindowWatcher menus;
        user.Tap(XK_e, {XK_Alt_L});
        ASSERT_TRUE(menus.WaitFor([](const MappedWindow&) { return true; }, Timeout::Program))
            << "no menu";
    }
    user.Tap(XK_Down);
    user.Tap(XK_Down);
    user.Tap(XK_Return);
    MappedWindow editor;
    ASSERT_TRUE(watch.WaitFor(
        [](const MappedWindow& w) { return w.title.startsWith("Edit Events - Edit"); },
        Timeout::Program, &editor));
    ASSERT_TRUE(WaitUntil([&] { return windows.ActiveWindow() == editor.id; }, Timeout::Program));
    QThread::msleep(300);

    user.Tap(XK_Down);  // the second row
    user.Tap(XK_Down, {XK_Shift_L});
    user.Tap(XK_Down, {XK_Shift_L});
    user.Tap(XK_Delete);  // the second to the fourth row go
    user.Tap(XK_a, {XK_Control_L});
    user.Tap(XK_c, {XK_Alt_L});  // Scale Delays...
    MappedWindow factor;
    ASSERT_TRUE(watch.WaitFor([](const MappedWindow& w) { return w.title == "Scale Delays"; },
                              Timeout::Program, &factor));
    ASSERT_TRUE(WaitUntil([&] { return windows.ActiveWindow() == factor.id; }, Timeout::Program));
    user.Tap(XK_Return);  // by 0.5, the proposed factor
    ASSERT_TRUE(WaitUntil([&] { return windows.ActiveWindow() == editor.id; }, Timeout::Program));
    user.Tap(XK_e, {XK_Alt_L});  // Trim End
    // A button's mnemonic clicks it once its pressed look has shown (100 ms).
    QThread::msleep(500);
    user.Tap(XK_z, {XK_Control_L});  // undone
    user.Tap(XK_s, {XK_Control_L});
    EventList edited;
    for (const RecordEvent& e :
         {Ev(Move, 100, 100, 40), Ev(RightDown, 200, 150, 70), Ev(RightUp, 200, 150, 90),
          Ev(Move, 300, 200, 50), Ev(LeftDown, 300, 200, 100), Ev(LeftUp, 300, 200, 120),
          Ev(Move, 400, 250, 30), Ev(Move, 420, 260, 0)})
        edited.Append(e);
    const QByteArray want = *BuildRecordFile("to edit", edited);
    ASSERT_TRUE(WaitUntil([&] { return Bytes(path) == want; }, Timeout::Program))
        << Bytes(path).toHex().toStdString();
    user.Tap(XK_Escape);  // saved: closes without asking
    ASSERT_TRUE(WaitUntil([&] { return !windows.IsMapped(editor.id); }, Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows.ActiveWindow() == main; }, Timeout::Program));
    QThread::msleep(300);

    // File > Repeat. The clicks come in the edited order, and each gap is
    // nearer the edited wait than the unedited one (twice it) or a second
    // halving (half of it); millisecond precision is replay_bench's.
    auto buttons = [](const std::vector<ObservedEvent>& seen) {
        std::vector<ObservedEvent> b;
        for (const ObservedEvent& e : seen)
            if (e.IsButton()) b.push_back(e);
        return b;
    };
    const struct {
        int type;
        unsigned button;
        int x;
        int y;
    } expected[] = {{ObservedEvent::kButtonPress, 3, 200, 150},
                    {ObservedEvent::kButtonRelease, 3, 200, 150},
                    {ObservedEvent::kButtonPress, 1, 300, 200},
                    {ObservedEvent::kButtonRelease, 1, 300, 200}};
    const int gaps[] = {70, 90 + 50, 100};
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    {
        XWindowWatcher menus;
        user.Tap(XK_f, {XK_Alt_L});
        ASSERT_TRUE(menus.WaitFor([](const MappedWindow&) { return true; }, Timeout::Program))
            << "no menu";
    }
    user.Tap(XK_r);
    ASSERT_TRUE(observer.WaitFor(
        [&](const std::vector<ObservedEvent>& seen) { return buttons(seen).size() >= 4; },
        Timeout::Program));
    observer.WaitQuiet(200, Timeout::Short);
    const std::vector<ObservedEvent> played = buttons(observer.Events());
    ASSERT_EQ(played.size(), 4u);
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].type, expected[i].type);
        EXPECT_EQ(played[i].detail, expected[i].button);
        EXPECT_EQ(played[i].x, expected[i].x);
        EXPECT_EQ(played[i].y, expected[i].y);
        if (i > 0) {
            const int editedGap = gaps[i - 1];
            const int gap = int(played[i].serverTimeMs - played[i - 1].serverTimeMs);
            EXPECT_LT(std::abs(gap - editedGap), editedGap / 2)
                << "gap " << gap << " for the edited " << editedGap << " (unedited "
                << 2 * editedGap << ")";
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return windows.IsMapped(main); }, Timeout::Program));
    EXPECT_TRUE(orrindel.Close());
}
