// Orrindel recording from the kernel's input devices: the evemu recordings of
// tests/evdev are played through the LD_PRELOAD fake of /dev/input (this
// machine's kernel has no evdev devices) while the real Orrindel, on the
// test's X server with its capture taken from the devices, records. Its
// hotkeys, the stop window's click and the save dialog go through XTest,
// which no input device sees, so the record holds the streams alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "engine/record/record_file.h"
#include "tests/support/evdev_streams.h"
#include "tests/support/fake_uinput_protocol.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"

namespace {

QString Stream(const std::string& name) {
    return QString(VELQUIN_EVDEV_STREAMS) + "/" + QString::fromStdString(name);
}

class EvdevRecording : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(orrindel_.Ok()) << orrindel_.kind().path.toStdString();
        ASSERT_TRUE(QDir().mkpath(orrindel_.records()));
        ASSERT_TRUE(devices_.isValid());
    }

    QTemporaryDir devices_;
    XUser user_;
    XWindows windows_;
    RecorderDriver orrindel_{OrrindelRecorder(), user_, windows_};
};

// Kinds, virtual keys (ü on de as the X11 layouts give it), points from the
// anchor and the gaps of the streams' time stamps. The X server tells the
// pointer at (100, 100) at the start and at each press: nothing moved the
// X pointer, so the presses are anchored there again.
TEST_F(EvdevRecording, TheRecordHoldsTheStreamsOnUsAndDe) {
    for (const std::string layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        for (const QString& f : QDir(devices_.path()).entryList(QDir::Files))
            QFile::remove(devices_.path() + "/" + f);
        ASSERT_TRUE(QFile::copy(Stream("mouse.evemu"), devices_.path() + "/event0"));
        ASSERT_TRUE(QFile::copy(Stream(layout + "-keyboard.evemu"), devices_.path() + "/event1"));
        orrindel_.program().SetWrapper({"env", "LD_PRELOAD=" VELQUIN_FAKE_EVDEV,
                                        QString(kFakeInputDirVar) + "=" + devices_.path(),
                                        "VELQUIN_CAPTURE=evdev",
                                        QString::fromStdString("XKB_DEFAULT_LAYOUT=" + layout)});
        user_.MoveTo(100, 100);
        ASSERT_NE(orrindel_.Start(), 0u) << "main window never shown";
        ASSERT_TRUE(orrindel_.StartRecording()) << "no recording";
        // The streams start 0.2 s after the devices are opened and last 1 s.
        QThread::msleep(2500);
        const QPoint stop = windows_.Geometry(orrindel_.StopWindow()).center();
        user_.MoveTo(stop.x(), stop.y());
        user_.Click(1);
        ASSERT_NE(orrindel_.WaitForSaveDialog(), 0u);
        const QString path = orrindel_.SaveUnderTheProposedName();
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(orrindel_.Close());

        EventList events;
        QString description, error;
        ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
        std::vector<ExpectedHookEvent> want = ExpectedEvdevStream(layout);
        // Where the X server has the pointer at each press: (100, 100).
        for (size_t i = 2; i < want.size(); ++i) {
            if (!want[i].mouse) continue;
            if (want[i].message == MouseMessage::Move || want[i].message == MouseMessage::Wheel) {
                want[i].x = 95, want[i].y = 103;
            } else {
                want[i].x = 100, want[i].y = 100;
            }
        }
        EXPECT_EQ(CompareRecordWithStream(events, want, 1), "");
    }
}

}  // namespace
