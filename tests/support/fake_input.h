#pragma once

#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/input_seam.h"
#include "tests/support/scoped_override.h"

// An input seam for tests: records every call with the time it was made (in
// microseconds of NowUs) and answers queries from settable state. The cursor
// follows MovePointer; a test may move it as a user would with SetCursor.
// Every move of the cursor, the user's and injected ones, is told to a
// running pointer watch, as the X server does. Thread-safe: the player
// thread calls it while the test reads and changes it.
//
// Installed for the life of the object with SetInput; the seam that was in
// place comes back when it is destroyed.
class FakeInput : public InputSeam {
  public:
    enum class Op {
        MovePointer,
        ReadPointer,
        Button,
        Wheel,
        Key,
        Screen,
        ButtonsSwapped,
        KeyIsDown
    };

    struct Call {
        Op op;
        int64_t timeUs = 0;
        int32_t a = 0;  // x, the MouseButton, the wheel delta or the virtual key
        int32_t b = 0;  // y, or 1 for a press (button or key)
    };

    FakeInput();
    ~FakeInput() override;

    // State the queries answer from. SetCursor returns the number of calls
    // made before it: a ReadPointer from that index on saw the new place.
    size_t SetCursor(QPoint pos);
    QPoint Cursor() const;
    void SetScreenSize(int width, int height);
    void SetSwapButtons(bool swapped);
    void SetCursorReadable(bool ok);  // false: ReadPointer fails
    void SetKeyDown(int vk, bool down);

    // Every call so far, in order; Injected() leaves out the queries.
    std::vector<Call> Calls() const;
    std::vector<Call> Injected() const;
    void ClearCalls();

    void MovePointer(QPoint to) override;
    bool ReadPointer(QPoint* pos) override;
    void SendButton(MouseButton button, bool down) override;
    void TurnWheel(int delta) override;
    void SendKey(unsigned vk, bool down) override;
    ScreenGeometry Screen() override;
    bool ButtonsSwapped() override;
    bool KeyIsDown(unsigned vk) override;
    bool StartPointerWatch(std::function<void()> onMotion) override;
    void StopPointerWatch() override;
    bool PointerWatched() const;

  private:
    void Record(Op op, int32_t a = 0, int32_t b = 0);
    void TellMotion();

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    QPoint cursor_;
    int width_ = 1920;
    int height_ = 1080;
    bool swapped_ = false;
    bool readable_ = true;
    std::vector<int> keysDown_;
    mutable std::mutex watchMutex_;  // held while the watch is told of a move
    std::function<void()> onMotion_;
    const ScopedOverride installed_{&SetInput, this};
};

// One button transition as the seam saw it.
struct InjectedButton {
    MouseButton button;
    bool down;
    bool operator==(const InjectedButton& o) const = default;
};

std::ostream& operator<<(std::ostream& os, const InjectedButton& b);

// The button transitions among calls, in order.
std::vector<InjectedButton> ButtonsOf(const std::vector<FakeInput::Call>& calls);
std::vector<InjectedButton> InjectedButtons(const FakeInput& input);

// One key transition as the seam saw it: the virtual key and whether it went up.
struct InjectedKey {
    int vk;
    bool up;
    bool operator==(const InjectedKey& o) const { return vk == o.vk && up == o.up; }
};

std::ostream& operator<<(std::ostream& os, const InjectedKey& k);

// The key transitions injected through the seam, in order.
std::vector<InjectedKey> InjectedKeys(const FakeInput& input);
