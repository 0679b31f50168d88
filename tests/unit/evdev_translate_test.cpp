// The evdev backend below its devices: recordings of a keyboard and a mouse
// fed through the translator, the layouts' virtual keys, the uinput
// encoding, the capability messages and the package's udev rule.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/evdev/evdev_capture.h"
#include "platform/evdev/evdev_keymap.h"
#include "platform/evdev/evdev_probe.h"
#include "platform/evdev/uinput_device.h"
#include "tests/support/evdev_streams.h"
#include "tests/support/evemu_file.h"

namespace {

const QRect kLayout(0, 0, 1920, 1080);

std::unique_ptr<EvdevKeymap> Keymap(const std::string& layout) {
    XkbNames names;
    names.layout = layout;
    return EvdevKeymap::FromNames(names);
}

EvemuDevice Read(const std::string& name) {
    EvemuDevice d;
    std::string error;
    EXPECT_TRUE(ReadEvemuFile(std::string(VELQUIN_EVDEV_STREAMS) + "/" + name, &d, &error))
        << error;
    return d;
}

EvdevDeviceInfo InfoOf(const EvemuDevice& d) {
    EvdevDeviceInfo info;
    info.name = d.name;
    ClassifyEvdevDevice(&info,
                        [&d](unsigned type, unsigned code) { return d.Has(int(type), int(code)); });
    if (d.axes.count(ABS_X)) info.absX = d.axes.at(ABS_X);
    if (d.axes.count(ABS_Y)) info.absY = d.axes.at(ABS_Y);
    return info;
}

input_event ToInput(const EvemuEvent& e) {
    input_event ev{};
    ev.input_event_sec = decltype(ev.input_event_sec)(e.timeUs / 1000000);
    ev.input_event_usec = decltype(ev.input_event_usec)(e.timeUs % 1000000);
    ev.type = e.type;
    ev.code = e.code;
    ev.value = e.value;
    return ev;
}

CursorReader Desktop(const std::vector<std::optional<QPoint>>& answers) {
    auto queue =
        std::make_shared<std::deque<std::optional<QPoint>>>(answers.begin(), answers.end());
    return [queue](QPoint* p) {
        if (queue->empty()) return false;
        const std::optional<QPoint> a = queue->front();
        queue->pop_front();
        if (a) *p = *a;
        return a.has_value();
    };
}

// Plays the devices' recordings through a translator in the order of their
// time stamps, as the kernel delivers them.
std::vector<CapturedHookEvent> Translate(EvdevKeymap* keymap,
                                         const std::vector<EvemuDevice>& devices,
                                         CursorReader reader) {
    std::vector<CapturedHookEvent> got;
    EvdevTranslator t(keymap, kLayout, QPoint(960, 540), std::move(reader));
    t.SetMouseProc([&](const MouseHookEvent& m) { got.push_back({true, m, {}}); });
    t.SetKeyProc([&](const KeyHookEvent& k) { got.push_back({false, {}, k}); });
    t.Start();
    std::vector<std::pair<int, EvemuEvent>> all;
    for (size_t i = 0; i < devices.size(); ++i) {
        t.AddDevice(int(i), InfoOf(devices[i]));
        for (const EvemuEvent& e : devices[i].events) all.push_back({int(i), e});
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.second.timeUs < b.second.timeUs;
    });
    for (const auto& [id, e] : all) t.Feed(id, ToInput(e));
    return got;
}

TEST(EvdevTranslate, RecordingsOfBothLayoutsGiveKindsKeysPointsAndDelays) {
    for (const std::string layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        auto keymap = Keymap(layout);
        ASSERT_TRUE(keymap);
        const auto got =
            Translate(keymap.get(), {Read("mouse.evemu"), Read(layout + "-keyboard.evemu")},
                      Desktop(DesktopCursorAnswers()));
        EXPECT_EQ(CompareEvdevStream(ExpectedEvdevStream(layout), got, 0), "");
    }
}

TEST(EvdevTranslate, MotionStaysInTheLayoutAndStartsAtTheStartPointWhenTheCursorCannotBeRead) {
    EvdevTranslator t(nullptr, QRect(-1280, 0, 3200, 1080), QPoint(960, 540), {});
    std::vector<QPoint> points;
    t.SetMouseProc([&](const MouseHookEvent& m) { points.push_back({m.x, m.y}); });
    EXPECT_FALSE(t.Start());
    EvdevDeviceInfo mouse;
    mouse.relative = true;
    t.AddDevice(1, mouse);
    auto feed = [&](uint16_t type, uint16_t code, int value) {
        input_event ev{};
        ev.type = type;
        ev.code = code;
        ev.value = value;
        t.Feed(1, ev);
    };
    feed(EV_REL, REL_X, 10);
    feed(EV_SYN, SYN_REPORT, 0);
    feed(EV_REL, REL_X, -5000);
    feed(EV_REL, REL_Y, 5000);
    feed(EV_SYN, SYN_REPORT, 0);
    EXPECT_EQ(points, (std::vector<QPoint>{{970, 540}, {-1280, 1079}}));

    // An absolute pointer spans the whole layout, left monitor included.
    EvdevDeviceInfo tablet;
    tablet.absolute = true;
    tablet.absX.maximum = 32767;
    tablet.absY.maximum = 32767;
    t.AddDevice(2, tablet);
    points.clear();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{32767, 32767}, std::pair{16384, 0}}) {
        input_event ev{};
        ev.type = EV_ABS;
        ev.code = ABS_X;
        ev.value = x;
        t.Feed(2, ev);
        ev.code = ABS_Y;
        ev.value = y;
        t.Feed(2, ev);
        ev.type = EV_SYN;
        ev.code = SYN_REPORT;
        t.Feed(2, ev);
    }
    EXPECT_EQ(points, (std::vector<QPoint>{{-1280, 0}, {1919, 1079}, {320, 0}}));
}

TEST(EvdevTranslate, OwnDevicesAndDevicesWithoutKeysOrPointerAreNotRecorded) {
    EvdevDeviceInfo info = InfoOf(Read("mouse.evemu"));
    EXPECT_TRUE(IsRecordedDevice(info));
    info.name = std::string(kOwnDeviceNamePrefix) + "pointer";
    EXPECT_FALSE(IsRecordedDevice(info));
    EvdevDeviceInfo powerButton;
    powerButton.name = "Power Button";
    EXPECT_FALSE(IsRecordedDevice(powerButton));
}

// Without the fake devices: a folder with no event device, and one that is
// not there (as /dev/input is not on a kernel without evdev).
TEST(EvdevHooks, InstallingSaysWhyNothingCanBeRecorded) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    for (const auto& [folder, code] :
         {std::pair{empty.path().toStdString(), EvdevHookError::NoDevices},
          std::pair{empty.path().toStdString() + "/input", EvdevHookError::NoWatch}}) {
        EvdevCaptureSettings s;
        s.layout = kLayout;
        s.keyboard.layout = "us";
        s.deviceFolder = folder;
        auto hooks = CreateEvdevInputHooks(s);
        uint32_t error = 0;
        EXPECT_FALSE(hooks->InstallKeyboardHook([](const KeyHookEvent&) {}, &error)) << folder;
        EXPECT_EQ(error, code) << folder;
    }
    EvdevCaptureSettings unknown;
    unknown.keyboard.layout = "no-such-layout";
    uint32_t error = 0;
    EXPECT_FALSE(
        CreateEvdevInputHooks(unknown)->InstallMouseHook([](const MouseHookEvent&) {}, &error));
    EXPECT_EQ(error, EvdevHookError::NoLayout);
}

// Every key of the main block gives a virtual key that replays on itself, on
// layouts that move letters (fr), have no Latin letters (ru) or add keys (de):
// de's "-" takes the US "-" key's virtual key, so ß takes the one of the
// place "-" is at. (The keypad's navigation level replays on the navigation
// block, as on X11.)
TEST(EvdevKeymap, EveryKeyReplaysOnItselfAndLettersFollowTheLayout) {
    struct Case {
        const char* layout;
        unsigned code;
        unsigned vk;
    } cases[] = {{"us", KEY_Q, 0x51},        {"fr", KEY_Q, 0x41},
                 {"de", KEY_Y, 0x5A},        {"de", KEY_LEFTBRACE, 0xDB},
                 {"de", KEY_SLASH, 0xBD},    {"de", KEY_MINUS, 0xBF},
                 {"ru", KEY_Q, 0x51},        {"us", KEY_RIGHTALT, 0xA5},
                 {"de", KEY_RIGHTALT, 0xA5}, {"fr", KEY_1, 0x31}};
    for (const Case& c : cases) {
        auto keymap = Keymap(c.layout);
        ASSERT_TRUE(keymap) << c.layout;
        EXPECT_EQ(keymap->VkOfEvdevKey(c.code), c.vk) << c.layout << " " << c.code;
    }
    for (const char* layout : {"us", "de", "fr", "ru"}) {
        auto keymap = Keymap(layout);
        std::vector<unsigned> codes{KEY_LEFTALT, KEY_SPACE, KEY_CAPSLOCK, KEY_102ND};
        for (unsigned code = KEY_ESC; code <= KEY_RIGHTSHIFT; ++code) codes.push_back(code);
        for (unsigned code : codes) {
            const unsigned vk = keymap->VkOfEvdevKey(code);
            if (vk == 0) continue;
            EXPECT_EQ(keymap->EvdevKeyOfVk(vk), code) << layout << " key " << code << " vk " << vk;
        }
    }
    EXPECT_FALSE(Keymap("no-such-layout"));
}

TEST(EvdevKeymap, TheSessionsNamesComeFromTheKeyboardConfiguration) {
    const XkbNames n = ParseKeyboardConfig(
        "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\n"
        "XKBOPTIONS='grp:alt_shift_toggle'\n");
    EXPECT_EQ(n.model, "pc105");
    EXPECT_EQ(n.layout, "de");
    EXPECT_EQ(n.variant, "");
    EXPECT_EQ(n.options, "grp:alt_shift_toggle");
}

std::vector<std::tuple<int, int, int>> Codes(const std::vector<input_event>& events) {
    std::vector<std::tuple<int, int, int>> out;
    for (const input_event& e : events) out.emplace_back(e.type, e.code, e.value);
    return out;
}

TEST(UinputEncoder, AbsolutePointsWheelFractionsAndReleasesOfWhatIsHeld) {
    UinputEncoder enc(QRect(-1280, 0, 3200, 1080));
    EXPECT_EQ(enc.AxisMaxX(), 3199);
    using T = std::vector<std::tuple<int, int, int>>;
    EXPECT_EQ(Codes(enc.MoveTo({-1280, 5})),
              (T{{EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 5}, {EV_SYN, SYN_REPORT, 0}}));
    EXPECT_EQ(Codes(enc.MoveTo({5000, 2000})),
              (T{{EV_ABS, ABS_X, 3199}, {EV_ABS, ABS_Y, 1079}, {EV_SYN, SYN_REPORT, 0}}));
    // Four quarter notches make one classic notch, on the fourth.
    int notches = 0;
    for (int i = 0; i < 4; ++i) {
        for (const auto& [type, code, value] : Codes(enc.Wheel(30)))
            if (type == EV_REL && code == REL_WHEEL) notches += value;
    }
    EXPECT_EQ(notches, 1);
    EXPECT_EQ(
        Codes(enc.Wheel(-240)),
        (T{{EV_REL, REL_WHEEL_HI_RES, -240}, {EV_REL, REL_WHEEL, -2}, {EV_SYN, SYN_REPORT, 0}}));
    enc.Key(KEY_LEFTSHIFT, true);
    enc.Key(KEY_A, true);
    enc.Key(KEY_A, false);
    enc.Button(UinputButton::Right, true);
    EXPECT_EQ(Codes(enc.ReleaseKeys()), (T{{EV_KEY, KEY_LEFTSHIFT, 0}, {EV_SYN, SYN_REPORT, 0}}));
    EXPECT_EQ(Codes(enc.ReleaseButtons()), (T{{EV_KEY, BTN_RIGHT, 0}, {EV_SYN, SYN_REPORT, 0}}));
    EXPECT_TRUE(enc.ReleaseKeys().empty());
}

TEST(EvdevProbe, EachMissingPieceNamesTheCommandThatMendsIt) {
    EvdevFacts ready;
    ready.inputFolder = true;
    ready.eventNodes = ready.readableNodes = 4;
    ready.inInputGroup = ready.listedInInputGroup = true;
    ready.uinputNode = ready.uinputWritable = ready.ruleInstalled = true;
    const EvdevCapabilities all = JudgeEvdev(ready);
    EXPECT_TRUE(all.canCapture && all.canInject && all.missing.empty());

    struct Case {
        const char* what;
        std::function<void(EvdevFacts*)> change;
        std::vector<std::string> fixes;
    } cases[] = {
        {"this machine",
         [](EvdevFacts* f) { *f = EvdevFacts{}; },
         {"sudo modprobe evdev", "sudo modprobe uinput"}},
        {"not in the group",
         [](EvdevFacts* f) {
             f->readableNodes = 0, f->inInputGroup = f->listedInInputGroup = false;
         },
         {"sudo usermod -aG input $USER (then log out and log in again)"}},
        {"added since log-in",
         [](EvdevFacts* f) { f->readableNodes = 0, f->inInputGroup = false; },
         {"log out and log in again"}},
        {"rule missing",
         [](EvdevFacts* f) { f->uinputWritable = f->ruleInstalled = false; },
         {"sudo apt install --reinstall velquin"}},
        {"rule not applied",
         [](EvdevFacts* f) { f->uinputWritable = false; },
         {"sudo udevadm trigger --name-match=uinput"}},
    };
    for (const Case& c : cases) {
        EvdevFacts f = ready;
        c.change(&f);
        const EvdevCapabilities got = JudgeEvdev(f);
        std::vector<std::string> fixes;
        for (const EvdevMissing& m : got.missing) {
            EXPECT_FALSE(m.what.empty()) << c.what;
            fixes.push_back(m.fix);
        }
        EXPECT_EQ(fixes, c.fixes) << c.what;
        EXPECT_EQ(got.canCapture, f.readableNodes > 0) << c.what;
        EXPECT_EQ(got.canInject, f.uinputWritable) << c.what;
    }
}

// systemd gives a device to the seat's user when a rule tags it uaccess
// before 71-seat.rules and 73-seat-late.rules act on the tag; the static
// node gets the tag before the module makes the device.
TEST(UinputRule, GrantsUinputToTheSeatsUserBeforeSystemdActsOnTheTag) {
    const std::string name = kUinputRuleName;
    std::ifstream in(std::string(VELQUIN_SOURCE_DIR) + "/resources/udev/" + name);
    ASSERT_TRUE(in);
    std::vector<std::string> rules;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') rules.push_back(line);
    ASSERT_EQ(rules.size(), 1u);
    const std::string& rule = rules[0];
    for (const char* part : {"KERNEL==\"uinput\"", "SUBSYSTEM==\"misc\"",
                             "OPTIONS+=\"static_node=uinput\"", "TAG+=\"uaccess\""})
        EXPECT_NE(rule.find(part), std::string::npos) << part;
    // No mode or group that would open it to more than the seat's user.
    EXPECT_EQ(rule.find("MODE"), std::string::npos);
    EXPECT_EQ(rule.find("GROUP"), std::string::npos);
    // Every key is one udev knows, each a match (==) or an assignment (+=).
    const std::regex pair(R"(\s*([A-Z]+)(==|\+=)\"[^\"]*\"\s*(,|$))");
    std::string rest = rule;
    std::smatch m;
    while (!rest.empty() && std::regex_search(rest, m, pair) && m.position(0) == 0)
        rest = m.suffix();
    EXPECT_EQ(rest, "") << "not a key/value list: " << rule;
    EXPECT_LT(name, std::string("71-seat.rules"));
    EXPECT_LT(name, std::string("73-seat-late.rules"));
    // Where systemd's rules are installed, they still act on the tag as above.
    std::ifstream late("/usr/lib/udev/rules.d/73-seat-late.rules");
    if (late) {
        const std::string text((std::istreambuf_iterator<char>(late)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("TAG==\"uaccess\""), std::string::npos);
        EXPECT_NE(text.find("RUN{builtin}+=\"uaccess\""), std::string::npos);
    }
}

}  // namespace
