#pragma once

#include <functional>
#include <memory>

// Takes the whole pointer and keyboard of the desktop for this program for a
// while (point capture): as long as the grab holds, every button and key
// press anywhere on the screen is reported here instead of going to any
// window, and the pointer shows a cross-hair. Presses are reported on the
// thread that created the grab, from its event loop. The backend provides
// the grabs (on X: active pointer and keyboard grabs on a connection of
// their own, platform/x11/x11_input_grab.cpp).
class InputGrab {
  public:
    // A button went down: 1 left, 2 middle, 3 right (after the user's button
    // mapping), 4 and up the wheel and extra buttons.
    using ButtonProc = std::function<void(int button)>;
    // A key went down. systemKey: a key the desktop takes together with Alt
    // (Alt held without Ctrl, Alt itself, or F10), which a window receives
    // as a system key rather than as a plain key press.
    using KeyProc = std::function<void(bool systemKey)>;

    virtual ~InputGrab() = default;

    // Takes both; false when either cannot be had (another program holds
    // it, say), and then neither is held.
    virtual bool Grab() = 0;
    // Gives both back; nothing when not grabbed.
    virtual void Release() = 0;
    virtual bool IsGrabbed() const = 0;

    void SetProcs(ButtonProc onButton, KeyProc onKey) {
        onButton_ = std::move(onButton);
        onKey_ = std::move(onKey);
    }

  protected:
    ButtonProc onButton_;
    KeyProc onKey_;
};

// A new grab object (not grabbing yet) on this thread, from the backend; one
// whose Grab always fails when no backend provides grabs.
std::unique_ptr<InputGrab> CreateInputGrab();

using InputGrabFactory = std::unique_ptr<InputGrab> (*)();
void SetInputGrabFactory(InputGrabFactory factory);
