#pragma once

#include <QPoint>
#include <QRect>

#include <linux/input.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/evdev/evdev_keymap.h"
#include "platform/input_seam.h"

// Recording from the kernel's evdev devices (/dev/input/event*), the one
// passive source of a whole desktop's input that every Wayland compositor
// and the text console share. Events become what the X11 hooks report
// (input_seam.h): keys by their virtual key on the session's layout, mouse
// events at absolute points in layout coordinates, time stamps from the
// kernel's own stamps.

// What a device can send, as its evdev bits tell it.
struct EvdevDeviceInfo {
    std::string name;
    uint16_t bustype = 0;
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool keyboard = false;    // letter keys
    bool relative = false;    // a mouse: REL_X, REL_Y and a left button
    bool absolute = false;    // an absolute pointer: ABS_X, ABS_Y and a left button
    bool hiResWheel = false;  // REL_WHEEL_HI_RES, which then stands for the wheel
    input_absinfo absX{};
    input_absinfo absY{};
};

// Our own uinput devices carry this at the start of their names, so that a
// capture running beside a replay records only the person's input.
inline constexpr char kOwnDeviceNamePrefix[] = "Velquin virtual ";
bool IsOwnDevice(const EvdevDeviceInfo& info);
// Whether a device is recorded at all: a keyboard or a pointer, not ours.
bool IsRecordedDevice(const EvdevDeviceInfo& info);
// Sets the kinds of a device (keyboard, relative, absolute, hiResWheel) from
// the event codes it has.
void ClassifyEvdevDevice(EvdevDeviceInfo* info, const std::function<bool(unsigned, unsigned)>& has);

// Reads where the cursor is, in layout coordinates; false when the desktop
// does not tell.
using CursorReader = std::function<bool(QPoint*)>;

// Turns the events of the seat's devices into hook events: the seam under
// the device code, which the unit tests feed from recordings.
//
// Relative motion is summed onto an anchor read through the cursor reader at
// Start and again at each button press, and kept inside the layout; where
// the reader tells nothing the anchor is the start point given. Absolute
// pointers map their range onto the layout. The wheel reports 120 per notch,
// in fractions where the device has a high-resolution wheel. Keys held by
// the kernel's auto-repeat are not reported (the desktop repeats a held key
// itself when it is replayed).
class EvdevTranslator {
  public:
    EvdevTranslator(EvdevKeymap* keymap, QRect layout, QPoint startPoint, CursorReader reader);

    void SetMouseProc(InputHooks::MouseProc proc) { mouseProc_ = std::move(proc); }
    void SetKeyProc(InputHooks::KeyProc proc) { keyProc_ = std::move(proc); }

    // Reads the anchor; true when the cursor reader told where the cursor is.
    bool Start();
    bool AnchorRead() const { return anchorRead_; }
    QPoint Position() const { return position_; }

    void AddDevice(int id, const EvdevDeviceInfo& info);
    void RemoveDevice(int id);
    // One event of a device added before.
    void Feed(int id, const input_event& ev);

  private:
    struct Device {
        EvdevDeviceInfo info;
        int dx = 0, dy = 0;
        int absX = -1, absY = -1;
        bool absMoved = false;
        int wheel = 0;
    };
    void Report(Device& d, const input_event& ev);
    void Button(unsigned code, bool down, uint32_t timeMs);
    void Key(unsigned code, bool down, uint32_t timeMs);
    QPoint Clamp(QPoint p) const;

    EvdevKeymap* keymap_;
    QRect layout_;
    QPoint start_;
    CursorReader reader_;
    QPoint position_;
    bool anchorRead_ = false;
    std::map<int, Device> devices_;
    InputHooks::MouseProc mouseProc_;
    InputHooks::KeyProc keyProc_;
};

// The kernel time stamp of an event in milliseconds, wrapping at 2^32 as
// the hooks' time stamps do.
uint32_t EvdevTimeMs(const input_event& ev);

// What the evdev hooks need from the program.
struct EvdevCaptureSettings {
    QRect layout;         // the output layout, in the coordinates record files keep
    QPoint startPoint;    // where relative motion starts when the cursor cannot be read
    CursorReader reader;  // may be empty
    // Where the cursor cannot be read: puts it at startPoint as recording
    // starts, so the record's points are where the pointer is (an absolute
    // move, no detour through a corner). May be empty: the user is told to
    // put it there (EvdevRecordingNotice).
    std::function<void(QPoint)> place;
    XkbNames keyboard;  // the session's layout (SessionXkbNames())
    // The compositor's key map, as it hands it to clients; when given, it
    // stands for keyboard.
    std::string keymapText;
    std::string deviceFolder = "/dev/input";
};

namespace EvdevHookError {
constexpr uint32_t NoLayout = 1;   // xkbcommon cannot compile the keyboard names
constexpr uint32_t NoDevices = 2;  // no event device could be opened
constexpr uint32_t NoWatch = 3;    // the device folder cannot be watched
}  // namespace EvdevHookError

// System-wide hooks on the evdev devices of the machine, hot-plugged ones
// included (inotify on the device folder). The devices are read through
// socket notifiers on the thread that installed the first hook.
std::unique_ptr<InputHooks> CreateEvdevInputHooks(EvdevCaptureSettings settings);
// The same with the settings asked for each time recording starts (the
// layout and the pointer's place are those of that moment).
std::unique_ptr<InputHooks> CreateEvdevInputHooks(
    std::function<EvdevCaptureSettings()> settingsAtStart);

// Where recording from the devices starts when the cursor cannot be read:
// the middle of the primary monitor.
QPoint EvdevStartPoint(const QRect& primaryMonitor);
// What the user is told before recording starts where the desktop does not
// tell programs where the pointer is (empty where it does): the point the
// recording starts from (left out when null: not known yet), and whether the
// program puts the pointer there.
std::string EvdevRecordingNotice(bool canReadCursor, bool canPlace, QPoint start);
