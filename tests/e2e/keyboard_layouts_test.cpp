#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/record/record_file.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Recording and replaying typed text on the keyboard layouts users have:
// the real Orrindel with openbox, an xterm as the target whose input goes to
// a file, keys pressed with XTest at their places on the keyboard, the
// layout changed with setxkbmap while the program runs.

namespace {

constexpr unsigned kShift = 1;
constexpr unsigned kAltGr = 2;

// One key pressed at its place, with Shift and AltGr as its level needs.
struct Stroke {
    const char* key;
    unsigned level = 0;
};

struct LayoutCase {
    const char* layout;
    const char* variant;
    std::vector<Stroke> strokes;
    // Pieces the typing must leave (UTF-8), to know the keys reached their
    // levels and dead keys.
    std::vector<const char*> typed;
    // Keys by place and the virtual key the record must hold for them.
    std::map<std::string, unsigned> vks;
    // Pause the replay with Ctrl+P in a gap halfway through the typing.
    bool pause = false;
};

// An xterm whose typed input goes straight into a file.
class XtermTarget {
  public:
    XtermTarget(const QString& file, const QString& title) : file_(file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8");
        process_.setProcessEnvironment(env);
        process_.start("xterm", {"-T", title, "-geometry", "70x12+80+80", "-e", "sh", "-c",
                                 "stty raw -echo; exec cat > \"$0\"", file});
    }
    ~XtermTarget() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Started() { return process_.waitForStarted(TimeoutMs(Timeout::Slow)); }
    QByteArray Text() const {
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The text once it holds at least size bytes and stopped growing.
    QByteArray SettledText(int size) {
        QByteArray last = Text();
        QElapsedTimer still;
        still.start();
        WaitUntil(
            [&] {
                const QByteArray now = Text();
                if (now != last) {
                    last = now;
                    still.restart();
                    return false;
                }
                return now.size() >= size && still.elapsed() >= 400;
            },
            Timeout::Slow);
        return last;
    }

  private:
    QString file_;
    QProcess process_;
};

class KeyboardLayouts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(watch_.Ok());
        ASSERT_TRUE(orrindel_.Ok()) << orrindel_.kind().path.toStdString();
        ASSERT_TRUE(QDir().mkpath(orrindel_.records()));
        orrindel_.program().ForwardErrors(true);
        ASSERT_NE(orrindel_.Start(), 0u) << "main window never shown";
    }
    void TearDown() override { XUser::SetLayout("us"); }

    void Press(const Stroke& s) {
        const unsigned key = user_.KeycodeAt(s.key);
        ASSERT_NE(key, 0u) << s.key;
        if (s.level & kShift) user_.KeycodeDown(user_.KeycodeAt("LFSH"));
        if (s.level & kAltGr) user_.KeycodeDown(user_.KeycodeAt("RALT"));
        user_.KeycodeDown(key);
        user_.KeycodeUp(key);
        if (s.level & kAltGr) user_.KeycodeUp(user_.KeycodeAt("RALT"));
        if (s.level & kShift) user_.KeycodeUp(user_.KeycodeAt("LFSH"));
        QThread::msleep(40);
    }

    // Ctrl with the key at P's place.
    void CtrlP() {
        user_.KeyDown(XK_Control_L);
        user_.KeycodeDown(user_.KeycodeAt("AD10"));
        user_.KeycodeUp(user_.KeycodeAt("AD10"));
        user_.KeyUp(XK_Control_L);
    }

    void StartRecording() { ASSERT_TRUE(orrindel_.StartRecording()) << "no recording"; }

    // Stops it with a click on the stop window's button (the stop hotkey's
    // keys would be recorded and typed into the target by the replay) and
    // saves under the proposed name; the new record's path.
    QString StopAndSave() {
        const QPoint stop = windows_.Geometry(orrindel_.StopWindow()).center();
        user_.MoveTo(stop.x(), stop.y());
        user_.Click(1);
        if (orrindel_.WaitForSaveDialog() == 0) return {};
        return orrindel_.SaveUnderTheProposedName();
    }

    // Starts the selected record with Alt+F3 and waits for its progress window.
    void StartRepeat() {
        orrindel_.StartRepeat();
        ASSERT_TRUE(WaitUntil([&] { return orrindel_.ProgressWindow() != 0; }, Timeout::Slow))
            << "no progress window";
    }
    bool RepeatEnded() {
        return WaitUntil([&] { return orrindel_.ProgressWindow() == 0 && orrindel_.MainShown(); },
                         Timeout::Slow);
    }

    XUser user_;
    XWindows windows_;
    XWindowWatcher watch_;
    RecorderDriver orrindel_{OrrindelRecorder(), user_, windows_};
};

// On each layout, what the replay types is what the typing typed, level by
// level and through dead keys; every press is in the record, under the
// virtual key of its symbol or of the US key at its place; Ctrl+P pauses
// and Alt+F1 records where the layout has no Latin P or moves letters; no
// key is left down after a replay.
TEST_F(KeyboardLayouts, ReplayTypesWhatWasTypedOnEveryLayout) {
    const LayoutCase cases[] = {
        {"us",
         "",
         {{"AC06"},
          {"AD03"},
          {"AC09"},
          {"AC09"},
          {"AD09"},
          {"AE01", kShift},
          {"AB10"},
          {"AD11"},
          {"AE05"},
          {"AC10", kShift},
          {"LSGT"}},
         {"hello!/[5:"},
         {{"AC06", 0x48}, {"AD11", 0xDB}, {"LFSH", 0xA0}, {"LSGT", 0xE2}}},
        {"de",
         "",
         {{"AD11"},
          {"AD06"},
          {"AB01"},
          {"AD01", kAltGr},
          {"AD03", kAltGr},
          {"AE07", kShift},
          {"AE12"},
          {"AD03"},
          {"TLDE"},
          {"AD03"},
          {"AE11"},
          {"AB10"},
          {"AC10", kShift}},
         {"\xC3\xBC"
          "zy@\xE2\x82\xAC/",
          "\xC3\xA9\xC3\xAA\xC3\x9F-\xC3\x96"},
         {{"AD11", 0xDB}, {"AD06", 0x5A}, {"AB01", 0x59}, {"RALT", 0xA5}, {"AE11", 0xBF}}},
        {"fr",
         "",
         {{"AD01"},
          {"AC01"},
          {"AD02"},
          {"AE01"},
          {"AE01", kShift},
          {"AE02"},
          {"AE10", kAltGr},
          {"AD11"},
          {"AD03"},
          {"AC10"},
          {"AB07"}},
         {"aqz&1\xC3\xA9@\xC3\xAAm,"},
         {{"AD01", 0x41}, {"AC01", 0x51}, {"AE01", 0x31}, {"AC10", 0x4D}},
         true},
        {"ru",
         "",
         {{"AC01"}, {"AD10"}, {"AC02", kShift}, {"AE05"}, {"AB10"}, {"TLDE"}},
         {"\xD1\x84\xD0\xB7\xD0\xAB"
          "5.\xD1\x91"},
         {{"AC01", 0x41}, {"AD10", 0x50}, {"TLDE", 0xC0}},
         true},
        {"us",
         "intl",
         {{"AC11"},
          {"AD03"},
          {"AE05", kAltGr},
          {"AC11", kShift},
          {"AD07"},
          {"AD01", kAltGr},
          {"AC01"},
          {"AE01"}},
         {"\xC3\xA9\xE2\x82\xAC\xC3\xBC\xC3\xA4"
          "a1"},
         {{"AC11", 0xDE}, {"RALT", 0xA5}}},
    };
    int n = 0;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + "(" + c.variant + ")");
        ASSERT_TRUE(XUser::SetLayout(c.layout, c.variant));
        QThread::msleep(300);
        const QString file = orrindel_.program().root() + QStringLiteral("/typed%1.txt").arg(++n);
        const QString title = QStringLiteral("velquin-target-%1").arg(n);
        XtermTarget xterm(file, title);
        ASSERT_TRUE(xterm.Started());
        MappedWindow target;
        ASSERT_TRUE(watch_.WaitFor([&](const MappedWindow& w) { return w.title == title; },
                                   Timeout::Slow, &target));
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(file); }, Timeout::Slow));
        const QPoint inside = windows_.Geometry(target.id).center();

        // Record: a click into the xterm, then the typing.
        StartRecording();
        user_.MoveTo(inside.x(), inside.y());
        user_.Click(1);
        QThread::msleep(300);
        const size_t half = c.pause ? c.strokes.size() / 2 : c.strokes.size();
        int presses = 0;
        QByteArray firstHalf;
        for (size_t i = 0; i < c.strokes.size(); ++i) {
            if (i == half) {
                firstHalf = xterm.SettledText(1);
                QThread::msleep(2500);  // the gap the replay is paused in
            }
            Press(c.strokes[i]);
            presses += 1 + bool(c.strokes[i].level & kShift) + bool(c.strokes[i].level & kAltGr);
        }
        const QByteArray typed = xterm.SettledText(1);
        for (const char* piece : c.typed)
            EXPECT_TRUE(typed.contains(piece)) << "typed: " << typed.toStdString();
        const QString path = StopAndSave();
        ASSERT_FALSE(path.isEmpty()) << "no record saved";

        // Every press is in the record, in order, as its virtual key.
        EventList events;
        QString description, error;
        ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
        std::vector<unsigned> downs;
        for (int i = 0; i < events.Count(); ++i)
            if (events[i].kind == KeyDown) downs.push_back(uint16_t(events[i].x));
        ASSERT_EQ(int(downs.size()), presses);
        size_t at = 0;
        for (const Stroke& s : c.strokes) {
            std::vector<std::string> keys;
            if (s.level & kShift) keys.push_back("LFSH");
            if (s.level & kAltGr) keys.push_back("RALT");
            keys.push_back(s.key);
            for (const std::string& k : keys) {
                auto want = c.vks.find(k);
                if (want != c.vks.end()) {
                    EXPECT_EQ(downs[at], want->second) << k << " at press " << at;
                }
                ++at;
            }
        }

        // Replay once: the same text again, and nothing left down.
        StartRepeat();
        if (c.pause) {
            ASSERT_EQ(xterm.SettledText(typed.size() + firstHalf.size()).size(),
                      typed.size() + firstHalf.size());
            CtrlP();
            QThread::msleep(3000);  // longer than what was left of the gap
            EXPECT_EQ(xterm.Text().size(), typed.size() + firstHalf.size()) << "not paused";
            CtrlP();
        }
        ASSERT_TRUE(RepeatEnded()) << "the repeat did not end";
        EXPECT_EQ(xterm.SettledText(2 * typed.size()).toStdString(), (typed + typed).toStdString());
        EXPECT_TRUE(user_.KeysDown().empty()) << "a key is still down";
    }
}

// With the replay holding Shift and Ctrl, Alt+F2 stops it at once, and the
// stop lets go of what the replay held.
TEST_F(KeyboardLayouts, AltF2StopsAReplayThatHoldsShiftAndCtrl) {
    StartRecording();
    user_.KeyDown(XK_Shift_L);
    user_.KeyDown(XK_Control_L);
    QThread::msleep(6000);
    user_.KeyUp(XK_Control_L);
    user_.KeyUp(XK_Shift_L);
    ASSERT_FALSE(StopAndSave().isEmpty()) << "no record saved";

    StartRepeat();
    const unsigned shift = user_.KeycodeOf(XK_Shift_L), ctrl = user_.KeycodeOf(XK_Control_L);
    auto held = [&] {
        const std::vector<unsigned> down = user_.KeysDown();
        return std::find(down.begin(), down.end(), shift) != down.end() &&
               std::find(down.begin(), down.end(), ctrl) != down.end();
    };
    ASSERT_TRUE(WaitUntil(held, Timeout::Slow)) << "the replay does not hold Shift and Ctrl";
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    const unsigned f2 = user_.KeycodeOf(XK_F2);
    user_.Tap(XK_F2, {XK_Alt_L});
    ASSERT_TRUE(WaitUntil([&] { return !held(); }, Timeout::Slow));
    // The server has let go of both keys; its record of the releases may
    // reach the observer a moment later.
    auto released = [&](const std::vector<ObservedEvent>& events, unsigned key) {
        return std::any_of(events.begin(), events.end(), [&](const ObservedEvent& e) {
            return e.type == ObservedEvent::kKeyRelease && e.detail == key;
        });
    };
    EXPECT_TRUE(observer.WaitFor(
        [&](const std::vector<ObservedEvent>& events) {
            return released(events, shift) && released(events, ctrl);
        },
        Timeout::Normal));
    // From the press of F2 to the release of the held keys, in the server's time.
    uint32_t pressedAt = 0, releasedAt = 0;
    for (const ObservedEvent& e : observer.Events()) {
        if (e.type == ObservedEvent::kKeyPress && e.detail == f2 && !pressedAt)
            pressedAt = e.serverTimeMs;
        if (e.type == ObservedEvent::kKeyRelease && (e.detail == shift || e.detail == ctrl))
            releasedAt = e.serverTimeMs;
    }
    ASSERT_NE(pressedAt, 0u);
    ASSERT_NE(releasedAt, 0u);
    const int ms = int(releasedAt - pressedAt);
    std::printf("Alt+F2 to the held keys' release: %d ms\n", ms);
    // Left alone, the replay would hold them six seconds.
    EXPECT_LT(ms, 4000) << "the stop hotkey did not stop the replay";
    ASSERT_TRUE(RepeatEnded()) << "the repeat did not end";
    EXPECT_TRUE(user_.KeysDown().empty()) << "a key is still down";
}

}  // namespace
