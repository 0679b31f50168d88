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
// follows SetCursorPos and absolute moves; a test may move it as a user
// would with SetCursor. Every move of the cursor, the user's and injected
// ones, is told to a running pointer watch, as the X server does. Thread-safe: the player thread
// calls it while the test reads and changes it.
//
// Installed for the life of the object with SetInput; the seam that was in
// place comes back when it is destroyed.
class FakeInput : public InputSeam {
  public:
    enum class Op {
        SetCursorPos,
        GetCursorPos,
        MouseEvent,
        KeybdEvent,
        MapVirtualKey,
        GetSystemMetrics,
        GetKeyState
    };

    struct Call {
        Op op;
        int64_t timeUs = 0;
        int32_t a = 0;     // x, flags, vk or metric index
        int32_t b = 0;     // y, dx or scan code
        int32_t c = 0;     // dy or key flags
        int32_t data = 0;  // wheel data
    };

    FakeInput();
    ~FakeInput() override;

    // State the queries answer from. SetCursor returns the number of calls
    // made before it: a GetCursorPos from that index on saw the new place.
    size_t SetCursor(QPoint pos);
    QPoint Cursor() const;
    void SetScreenSize(int width, int height);
    void SetSwapButtons(bool swapped);
    void SetCursorReadable(bool ok);  // false: GetCursorPos fails
    void SetKeyDown(int vk, bool down);

    // Every call so far, in order; Injected() leaves out the queries.
    std::vector<Call> Calls() const;
    std::vector<Call> Injected() const;
    void ClearCalls();

    void SetCursorPos(int x, int y) override;
    bool GetCursorPos(QPoint* pos) override;
    void MouseEvent(uint32_t flags, int32_t dx, int32_t dy, int32_t data) override;
    void KeybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
    unsigned MapVirtualKey(unsigned vk) override;
    int GetSystemMetrics(int index) override;
    int16_t GetKeyState(int vk) override;
    bool StartPointerWatch(std::function<void()> onMotion) override;
    void StopPointerWatch() override;
    bool PointerWatched() const;

  private:
    void Record(Op op, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t data = 0);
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

// One key transition as the seam saw it: the virtual key and whether it went up.
struct InjectedKey {
    int vk;
    bool up;
    bool operator==(const InjectedKey& o) const { return vk == o.vk && up == o.up; }
};

std::ostream& operator<<(std::ostream& os, const InjectedKey& k);

// The key transitions injected through the seam, in order.
std::vector<InjectedKey> InjectedKeys(const FakeInput& input);
