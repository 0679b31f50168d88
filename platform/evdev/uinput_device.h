#pragma once

#include <QPoint>
#include <QRect>

#include <linux/input.h>

#include <set>
#include <string>
#include <vector>

#include "platform/evdev/evdev_keymap.h"

// Injection through the kernel's uinput: a pointer and a keyboard made for
// one run and destroyed at its end. Every compositor and the console take
// their input as from any other device. The pointer is absolute across the
// output layout, so no pointer acceleration applies and the cursor never
// takes a detour; the keyboard's keys follow the session's layout, and
// modifiers are pressed as the keys they are.

// The pointer's buttons.
enum class UinputButton { Left, Right, Middle };

// Encodes actions as the events each device writes; the seam the unit tests
// check. Keeps what is held and the wheel's fraction of a notch.
class UinputEncoder {
  public:
    explicit UinputEncoder(QRect layout) : layout_(layout) {}

    // The pointer's absolute axes span the layout: 0 is its left (top) edge.
    int AxisMaxX() const { return std::max(0, layout_.width() - 1); }
    int AxisMaxY() const { return std::max(0, layout_.height() - 1); }

    std::vector<input_event> MoveTo(QPoint p) const;
    std::vector<input_event> Button(UinputButton button, bool down);
    // A signed wheel delta, 120 per notch: high-resolution steps as they
    // come, a notch on the classic axis once the fractions make one.
    std::vector<input_event> Wheel(int delta);
    std::vector<input_event> Key(unsigned evdevCode, bool down);
    // Releases of every key (of the keyboard) or button (of the pointer)
    // held down; empty when nothing is.
    std::vector<input_event> ReleaseKeys();
    std::vector<input_event> ReleaseButtons();

  private:
    QRect layout_;
    int wheelCarry_ = 0;
    std::set<unsigned> keys_;
    std::set<unsigned> buttons_;
};

// The two devices of a run. Not thread-safe: one thread injects.
class UinputInjector {
  public:
    UinputInjector(EvdevKeymap* keymap, QRect layout);
    ~UinputInjector();
    UinputInjector(const UinputInjector&) = delete;
    UinputInjector& operator=(const UinputInjector&) = delete;

    // Creates the devices, and waits until udev has handled them (then the
    // compositor reads them); false with *error set to what stood in the way.
    bool Open(std::string* error);
    bool IsOpen() const { return pointer_ >= 0 && keyboard_ >= 0; }

    void MoveTo(QPoint p);
    void Button(UinputButton button, bool down);
    void Wheel(int delta);
    // A key by its virtual key on the layout in force; false when the layout
    // has no key for it.
    bool Key(unsigned vk, bool down);
    // Releases what is held, on both devices; returns how many keys and
    // buttons it let go.
    int ReleaseHeld();
    // Releases what is held and destroys the devices. Were the process to
    // end without it, the kernel would destroy them and release their keys.
    void Close();

  private:
    void Write(int fd, const std::vector<input_event>& events);

    EvdevKeymap* keymap_;
    UinputEncoder encoder_;
    int pointer_ = -1;
    int keyboard_ = -1;
};
