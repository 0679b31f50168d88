#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/x11/x11_display.h"

// Threads' own connections: one thread's connection closing as its thread
// ends while another thread's connection opens and first injects. A fault in
// how the connections are set up and taken down shows as an abort of this
// program (the allocator checks a thread's freed memory as the thread ends).

namespace {

// Injects nothing visible: a relative move by zero, then waits for the
// server so the request really went through this connection.
bool TouchXTest(Display* display) {
    if (!display) return false;
    XTestFakeRelativeMotionEvent(display, 0, 0, CurrentTime);
    XSync(display, False);
    return true;
}

void SpinUs(int us) {
    auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    while (std::chrono::steady_clock::now() < end) {
    }
}

}  // namespace

TEST(X11Display, ConnectionsOpenWhileOthersCloseWithoutHarm) {
    constexpr int kRounds = 2000;
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) {
        // Odd rounds open the new connection first and inject through it for
        // the first time as the other closes; even rounds open it as the other
        // closes. The meeting point moves a little each round so that the two
        // meet at every step of the closing.
        const bool openFirst = i % 2 != 0;
        const int closeLaterUs = openFirst ? 0 : (i / 2 % 100) * 20;
        const int injectLaterUs = openFirst ? i / 2 % 200 : 0;
        std::atomic<bool> opened{false};
        std::atomic<bool> go{false};
        std::atomic<bool> ok{true};
        // Its connection closes as the thread ends, right after go.
        std::thread ending([&] {
            if (!TouchXTest(ThreadDisplay())) ok = false;
            opened = true;
            while (!go) std::this_thread::yield();
            SpinUs(closeLaterUs);
        });
        std::thread starting([&] {
            Display* display = openFirst ? ThreadDisplay() : nullptr;
            while (!opened) std::this_thread::yield();
            go = true;
            SpinUs(injectLaterUs);
            if (!display) display = ThreadDisplay();
            if (!TouchXTest(display)) ok = false;
        });
        ending.join();
        starting.join();
        if (!ok) ++failures;
    }
    EXPECT_EQ(failures, 0);
}

TEST(X11Display, OwnConnectionsOpenAndCloseAlongsideThreadConnections) {
    for (int i = 0; i < 100; ++i) {
        std::atomic<bool> go{false};
        std::thread ending([&] {
            ASSERT_TRUE(TouchXTest(ThreadDisplay()));
            while (!go) std::this_thread::yield();
        });
        Display* own = OpenConnection();
        go = true;
        ASSERT_TRUE(TouchXTest(own));
        ending.join();
        CloseConnection(own);
    }
}
