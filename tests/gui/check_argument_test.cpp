// --check of every program, run for real on the test's X server with the
// input devices of the LD_PRELOAD fake (this machine's kernel has none):
// what each backend can do, what is missing with its fix, and the status.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/fake_uinput_protocol.h"

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
};

Outcome Check(const QString& program, const QString& devices, const QStringList& extraEnv) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.remove("WAYLAND_DISPLAY");
    env.remove(kFakeUinputSocketVar);
    env.insert("LD_PRELOAD", VELQUIN_FAKE_EVDEV);
    env.insert(kFakeInputDirVar, devices);
    for (const QString& kv : extraEnv) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString(VELQUIN_PROGRAM_DIR "/") + program, {"--check"});
    Outcome o;
    if (!p.waitForStarted(10000) || !p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        return o;
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return o;
}

constexpr char kNoDevices[] =
    "Input devices (evdev and uinput) (%1)\n"
    "  Recording: no - this system has no input devices in /dev/input.\n"
    "    fix: sudo modprobe evdev\n"
    "  Repeating: no - this system has no uinput device (/dev/uinput).\n"
    "    fix: sudo modprobe uinput\n";

TEST(CheckArgument, EveryProgramTellsEachBackendAndWhatMendsIt) {
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    for (const char* program : {"orrindel", "corvane", "fennick", "sapphel"}) {
        SCOPED_TRACE(program);
        const Outcome o = Check(program, devices.path(), {});
        EXPECT_EQ(o.exitCode, 0) << o.out.toStdString();
        QString name = program;
        name[0] = name[0].toUpper();
        EXPECT_TRUE(o.out.startsWith(name + " on this desktop:\n\nX11 (in use)\n  Recording: yes"))
            << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("  Repeating: yes - through XTEST")) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains(QString(kNoDevices).arg("not in use"))) << o.out.toStdString();
    }
}

// Recording from the devices: a recorder cannot work without one, a program
// that only repeats can; a device there mends it.
TEST(CheckArgument, RecordingFromTheDevicesNeedsOne) {
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    const QStringList fromDevices = {"VELQUIN_CAPTURE=evdev"};
    Outcome o = Check("orrindel", devices.path(), fromDevices);
    EXPECT_EQ(o.exitCode, 2) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("  Recording: no - taken from the input devices instead"))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains(QString(kNoDevices).arg("in use"))) << o.out.toStdString();
    EXPECT_EQ(Check("fennick", devices.path(), fromDevices).exitCode, 0);

    ASSERT_TRUE(
        QFile::copy(QString(VELQUIN_EVDEV_STREAMS) + "/mouse.evemu", devices.path() + "/event0"));
    o = Check("orrindel", devices.path(), fromDevices);
    EXPECT_EQ(o.exitCode, 0) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("  Recording: yes - from the keyboards and mice in /dev/input"))
        << o.out.toStdString();
}

}  // namespace
