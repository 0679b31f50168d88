#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/virtual_keys.h"
#include "platform/wayland/wayland_driver.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_observer.h"

// What every driver must let go of: Shift, A and the left button held, then
// ReleaseAll (three releases, then none left); right Ctrl and the right
// button held, then the driver destroyed. The observer sees nothing held
// after each.
template <class Driver>
void ExpectNothingStaysHeldOnReleaseOrDestruction(std::unique_ptr<Driver>& injector,
                                                  WaylandObserver& observer) {
    injector->MoveTo(100, 100);
    ASSERT_TRUE(injector->Key(Vk::LShift, true));
    ASSERT_TRUE(injector->Key('A', true));
    injector->Button(WaylandButton::Left, true);
    injector->Flush();
    ASSERT_TRUE(observer.WaitFor(
        [&](const auto&) { return observer.HeldKeys() == 2 && observer.HeldButtons() == 1; },
        Timeout::Normal));
    EXPECT_EQ(injector->ReleaseAll(), 3);
    ASSERT_TRUE(observer.WaitFor(
        [&](const auto&) { return observer.HeldKeys() == 0 && observer.HeldButtons() == 0; },
        Timeout::Normal));
    EXPECT_EQ(injector->ReleaseAll(), 0);

    ASSERT_TRUE(injector->Key(0xA3, true));  // right Ctrl
    injector->Button(WaylandButton::Right, true);
    injector->Flush();
    ASSERT_TRUE(observer.WaitFor(
        [&](const auto&) { return observer.HeldKeys() == 1 && observer.HeldButtons() == 1; },
        Timeout::Normal));
    injector.reset();
    EXPECT_TRUE(observer.WaitFor(
        [&](const auto&) { return observer.HeldKeys() == 0 && observer.HeldButtons() == 0; },
        Timeout::Normal));
}
