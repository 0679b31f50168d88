// The portal as the Wayland backend finds it among its drivers on a headless
// mutter: chosen there, its session asked for on the user's session bus
// before a run, and its driver then injecting. One mutter per process: the
// process's session bus is that mutter's.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/portal_session.h"
#include "platform/wayland/wayland_driver.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_mutter.h"
#include "tests/support/wayland_observer.h"

namespace {

std::optional<WaylandSessionAnswer> Ask(const WaylandDriverKind& kind,
                                        const WaylandSessionRequest& request) {
    std::optional<WaylandSessionAnswer> answer;
    kind.startSession(request, [&](const WaylandSessionAnswer& a) { answer = a; });
    WaitUntil([&] { return answer.has_value(); }, Timeout::Normal);
    return answer;
}

TEST(PortalDriver, IsChosenOnMutterAsksBeforeTheRunAndThenInjects) {
    HeadlessMutter mutter;
    std::string reason;
    if (!mutter.Start("us", &reason)) GTEST_SKIP() << "no headless mutter here: " << reason;
    setenv("DBUS_SESSION_BUS_ADDRESS", mutter.BusAddress().toUtf8().constData(), 1);

    std::vector<std::string> globals;
    std::string error;
    ASSERT_TRUE(ReadWaylandGlobals(mutter.Display(), &globals, &error)) << error;
    const WaylandDriverKind* kind = ChooseWaylandDriver(globals, &error);
    ASSERT_TRUE(kind) << error;
    EXPECT_EQ(std::string(kind->name), "desktop portal's remote desktop");
    ASSERT_TRUE(kind->startSession);
    // Before the desktop has said yes there is nothing to inject through.
    EXPECT_FALSE(kind->connect(mutter.Display(), "", &error));

    QTemporaryDir home;
    WaylandSessionRequest request;
    request.tokenFile = (home.path() + "/remote-desktop-token").toStdString();
    // A command-line run on a desktop that was never asked ends at once.
    request.mayAsk = false;
    std::optional<WaylandSessionAnswer> answer = Ask(*kind, request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, WaylandSessionAnswer::Kind::NotGiven);
    EXPECT_FALSE(answer->text.empty());
    EXPECT_EQ(mutter.Asks(), 0u);

    request.mayAsk = true;
    answer = Ask(*kind, request);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->kind, WaylandSessionAnswer::Kind::Started) << answer->text;
    EXPECT_EQ(mutter.Asks(), 1u);
    std::unique_ptr<WaylandInputDriver> driver = kind->connect(mutter.Display(), "", &error);
    ASSERT_TRUE(driver) << error;
    WaylandObserver observer;
    ASSERT_TRUE(observer.Start(mutter.Display(), &error, false)) << error;
    // mutter shows the observer's surface, then makes it fullscreen: until
    // then the pointer is not over it, or not at the point it is put at.
    int step = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int x = 320 + (step++ % 2);
            driver->MoveTo(x, 240);
            return observer.WaitFor(
                [&](const auto& events) {
                    for (const WaylandObservedEvent& e : events)
                        if (e.kind == WaylandObservedEvent::Kind::Motion && e.x == x && e.y == 240)
                            return true;
                    return false;
                },
                Timeout::Glance);
        },
        Timeout::Normal));
    driver->MoveTo(320, 240);
    driver->Button(WaylandButton::Left, true);
    driver->Button(WaylandButton::Left, false);
    ASSERT_TRUE(observer.WaitFor(
        [](const std::vector<WaylandObservedEvent>& events) {
            for (const WaylandObservedEvent& e : events)
                if (e.kind == WaylandObservedEvent::Kind::Button && !e.pressed) return true;
            return false;
        },
        Timeout::Normal));
    for (const WaylandObservedEvent& e : observer.Events()) {
        if (e.kind != WaylandObservedEvent::Kind::Button) continue;
        EXPECT_EQ(e.x, 320);
        EXPECT_EQ(e.y, 240);
    }
    driver.reset();
    ClosePortalSession();
}

}  // namespace
