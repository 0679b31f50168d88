// Injection through the desktop portal's remote-desktop session on a
// headless mutter, watched by the tests' observer client; and the session's
// permission as the user meets it: asked once, then let in by the restore
// token, and a start that must not ask ending at once without one.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/virtual_keys.h"
#include "platform/wayland/portal_injector.h"
#include "platform/wayland/portal_session.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_mutter.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_programs.h"
#include "tests/support/wayland_release_check.h"
#include "tests/support/wayland_typing.h"

namespace {

constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
constexpr uint32_t kBtnMiddle = 0x112;

// A step's skip or failure ends the test.
#define STEP(...)                             \
    do {                                      \
        ASSERT_NO_FATAL_FAILURE(__VA_ARGS__); \
        if (IsSkipped()) return;              \
    } while (0)

class PortalTest : public ::testing::Test {
  protected:
    void StartMutter(const std::string& layout) {
        std::string reason;
        if (!mutter_.Start(layout, &reason)) GTEST_SKIP() << "no headless mutter here: " << reason;
        ASSERT_TRUE(home_.isValid());
        options_.tokenFile = home_.path() + "/Velquin/Fennick/remote-desktop-token";
    }
    void TearDown() override { ClosePortalSession(); }

    PortalStartResult StartSession() { return StartPortalSessionAndWait(mutter_.Bus(), options_); }
    QString Token() const {
        QFile f(options_.tokenFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
    }
    void SetToken(const QString& token) const {
        QFile f(options_.tokenFile);
        ASSERT_TRUE(QFileInfo(options_.tokenFile).dir().mkpath("."));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(token.toLatin1());
    }

    HeadlessMutter mutter_;
    QTemporaryDir home_;
    PortalStartOptions options_;
};

class PortalInjection : public PortalTest {
  protected:
    // A granted session, an injector on it and the observer, focused by a
    // click (mutter focuses a new window only then).
    void Begin(const std::string& layout) {
        STEP(StartMutter(layout));
        const PortalStartResult started = StartSession();
        ASSERT_EQ(started.outcome, PortalOutcome::Started) << started.message.toStdString();
        std::string error;
        injector_ = PortalInjector::Connect(mutter_.Display().c_str(), "", &error);
        ASSERT_TRUE(injector_) << error;
        ASSERT_TRUE(observer_.Start(mutter_.Display(), &error, false)) << error;
        ASSERT_TRUE(WaitForThePointerOverTheObserver(*injector_, observer_));
        injector_->Button(WaylandButton::Left, true);
        injector_->Button(WaylandButton::Left, false);
        ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Button, 2));
        observer_.Clear();
    }

    void TearDown() override {
        injector_.reset();
        PortalTest::TearDown();
    }

    bool WaitForCount(WaylandObservedEvent::Kind kind, size_t n) {
        return observer_.WaitFor(
            [&](const std::vector<WaylandObservedEvent>& events) {
                size_t c = 0;
                for (const WaylandObservedEvent& e : events) c += e.kind == kind;
                return c >= n;
            },
            Timeout::Normal);
    }
    std::vector<WaylandObservedEvent> Of(WaylandObservedEvent::Kind kind) const {
        std::vector<WaylandObservedEvent> out;
        for (const WaylandObservedEvent& e : observer_.Events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    std::unique_ptr<PortalInjector> injector_;
    WaylandObserver observer_;
};

TEST_F(PortalInjection, ClicksLandAtTheirPointsAndTheWheelTurnsWholeNotches) {
    STEP(Begin("us"));
    EXPECT_EQ(injector_->Screen().bounds, QRect(0, 0, 1280, 720));
    struct Click {
        int x, y;
        WaylandButton button;
        uint32_t code;
    };
    const Click clicks[] = {
        {5, 7, WaylandButton::Left, kBtnLeft},
        {640, 400, WaylandButton::Right, kBtnRight},
        {1279, 719, WaylandButton::Middle, kBtnMiddle},
    };
    for (const Click& c : clicks) {
        injector_->MoveTo(c.x, c.y);
        injector_->Button(c.button, true);
        injector_->Button(c.button, false);
    }
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Button, 2 * std::size(clicks)));
    const std::vector<WaylandObservedEvent> buttons = Of(WaylandObservedEvent::Kind::Button);
    for (size_t i = 0; i < std::size(clicks); ++i) {
        for (int half = 0; half < 2; ++half) {
            const WaylandObservedEvent& e = buttons[2 * i + size_t(half)];
            EXPECT_EQ(e.x, clicks[i].x) << "click " << i;
            EXPECT_EQ(e.y, clicks[i].y) << "click " << i;
            EXPECT_EQ(e.code, clicks[i].code) << "click " << i;
            EXPECT_EQ(e.pressed, half == 0) << "click " << i;
        }
    }

    // Beyond the layout the pointer stops at its edge; the wheel plays whole
    // notches, a quarter notch waiting for the next three (mutter hands a
    // turn of two notches on as two).
    observer_.Clear();
    injector_->MoveTo(5000, -40);
    injector_->Wheel(120);
    injector_->Wheel(-240);
    for (int i = 0; i < 4; ++i) injector_->Wheel(30);
    ASSERT_TRUE(observer_.WaitFor(
        [&](const std::vector<WaylandObservedEvent>& events) {
            int steps = 0;
            for (const WaylandObservedEvent& e : events)
                if (e.kind == WaylandObservedEvent::Kind::Wheel) steps += std::abs(e.notches);
            return steps >= 4;
        },
        Timeout::Normal));
    std::vector<int> steps;
    for (const WaylandObservedEvent& e : Of(WaylandObservedEvent::Kind::Wheel)) {
        for (int i = 0; i < std::abs(e.notches); ++i) steps.push_back(e.notches > 0 ? 1 : -1);
        EXPECT_EQ(e.x, 1279);
        EXPECT_EQ(e.y, 0);
    }
    EXPECT_EQ(steps, (std::vector<int>{-1, 1, 1, -1}));
}

// A clicker's run: 200 clicks, one every 10 ms, at one point; every one
// arrives there, and nothing stays down.
TEST_F(PortalInjection, TwoHundredClicksTenMillisecondsApartAllLandAtThePoint) {
    STEP(Begin("us"));
    constexpr int kClicks = 200;
    const auto start = std::chrono::steady_clock::now();
    injector_->MoveTo(700, 333);
    for (int i = 0; i < kClicks; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
        injector_->Button(WaylandButton::Left, true);
        injector_->Button(WaylandButton::Left, false);
    }
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Button, 2 * kClicks))
        << Of(WaylandObservedEvent::Kind::Button).size() << " of " << 2 * kClicks;
    int at = 0;
    for (const WaylandObservedEvent& e : Of(WaylandObservedEvent::Kind::Button))
        at += e.x == 700 && e.y == 333 && e.code == kBtnLeft;
    EXPECT_EQ(at, 2 * kClicks);
    EXPECT_EQ(observer_.HeldButtons(), 0);
}

// A recorder's record of typing and clicking, played in its order: the text
// arrives as typed, with each click between the keys it came between.
TEST_F(PortalInjection, TypedTextAndClicksArriveInTheirOrder) {
    STEP(Begin("us"));
    const std::pair<const char*, QPoint> steps[] = {
        {"hello", QPoint(200, 100)}, {"world", QPoint(900, 600)}, {"again", QPoint(40, 700)}};
    for (const auto& [word, point] : steps) {
        for (const char* c = word; *c; ++c) {
            ASSERT_TRUE(injector_->Key(unsigned(std::toupper(*c)), true));
            ASSERT_TRUE(injector_->Key(unsigned(std::toupper(*c)), false));
        }
        injector_->MoveTo(point.x(), point.y());
        injector_->Button(WaylandButton::Left, true);
        injector_->Button(WaylandButton::Left, false);
    }
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Button, 2 * std::size(steps)));
    std::string seen;
    for (const WaylandObservedEvent& e : observer_.Events()) {
        if (e.kind == WaylandObservedEvent::Kind::Key && e.pressed) seen += e.text;
        if (e.kind == WaylandObservedEvent::Kind::Button && e.pressed)
            seen += "[" + std::to_string(e.x) + "," + std::to_string(e.y) + "]";
    }
    EXPECT_EQ(seen, "hello[200,100]world[900,600]again[40,700]");
    EXPECT_EQ(observer_.HeldKeys(), 0);
    EXPECT_EQ(observer_.HeldButtons(), 0);
}

// The typing table, sent as the key codes of the seat's layout, so mutter
// types what the layout gives them (no Shift of its own added, as a key by
// keysym would).
class PortalTyping : public PortalInjection, public ::testing::WithParamInterface<Typing> {};

TEST_P(PortalTyping, VirtualKeysTypeWhatTheLayoutGivesThem) {
    const Typing& t = GetParam();
    STEP(Begin(t.layout));
    for (const auto& [vk, down] : t.keys) ASSERT_TRUE(injector_->Key(vk, down)) << vk;
    const std::string want = t.text;
    observer_.WaitFor(
        [&](const auto&) {
            return observer_.Typed().size() >= want.size() && observer_.HeldKeys() == 0;
        },
        Timeout::Normal);
    EXPECT_EQ(observer_.Typed(), want);
    EXPECT_EQ(observer_.HeldKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PortalTyping,
                         ::testing::Values(
                             // us: Shift+2 is "@", the minus key's Shift "_".
                             Typing{"us",
                                    Join({Tap({Vk::LShift}, 'H'), Tap({}, 'I'),
                                          Tap({Vk::LShift}, '2'), Tap({Vk::LShift}, 0xBD)}),
                                    "Hi@_"},
                             // de: Shift+A is "A"; Z and Y by their own names, AltGr+Q "@", "ß"
                             // on the US "-" key (VK_OEM_2 by the collision rule).
                             Typing{"de",
                                    Join({Tap({Vk::LShift}, 'A'), Tap({}, 'Z'), Tap({}, 'Y'),
                                          Tap({Vk::RAlt}, 'Q'), Tap({}, 0xBF)}),
                                    "Azy@\xC3\x9F"}),
                         [](const ::testing::TestParamInfo<Typing>& p) {
                             return std::string(p.param.layout);
                         });

TEST_F(PortalInjection, NothingStaysHeldOnReleaseOrDestruction) {
    STEP(Begin("us"));
    ExpectNothingStaysHeldOnReleaseOrDestruction(injector_, observer_);
}

TEST_F(PortalTest, TheSecondStartUsesTheTokenAndAsksNothing) {
    STEP(StartMutter("us"));
    const PortalStartResult first = StartSession();
    ASSERT_EQ(first.outcome, PortalOutcome::Started) << first.message.toStdString();
    EXPECT_EQ(mutter_.Asks(), 1u);
    const QString token = Token();
    ASSERT_FALSE(token.isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(options_.tokenFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the token is for the user's eyes alone";

    // A later run, one nobody may be there for: let in by the token.
    ClosePortalSession();
    options_.mayAsk = false;
    const PortalStartResult second = StartSession();
    ASSERT_EQ(second.outcome, PortalOutcome::Started) << second.message.toStdString();
    EXPECT_EQ(mutter_.Asks(), 1u);
    EXPECT_NE(Token(), token) << "each start leaves the portal's next token";
    std::string error;
    auto injector = PortalInjector::Connect(mutter_.Display().c_str(), "", &error);
    ASSERT_TRUE(injector) << error;
    EXPECT_TRUE(injector->Sync());

    // The user takes the permission back: the session ends under the
    // injector, and the next run that must not ask is not let in.
    mutter_.Withdraw();
    EXPECT_TRUE(WaitUntil([] { return !CurrentPortalSession(); }, Timeout::Normal));
    EXPECT_FALSE(injector->Sync());
    mutter_.SetAnswer("nobody");
    const PortalStartResult third = StartSession();
    EXPECT_EQ(third.outcome, PortalOutcome::Withdrawn);
    EXPECT_FALSE(third.message.isEmpty());
}

// How a start ends by what the user did before: the answers of the dialog,
// a token stored, a token the portal no longer knows.
struct Consent {
    const char* name;
    const char* token;   // stored before the start; "" none
    bool rejectUnknown;  // the portal fails a start with a token it does not know
    bool mayAsk;
    const char* answer;  // the dialog's
    PortalOutcome outcome;
    unsigned asks;   // dialogs shown
    bool tokenKept;  // a token is stored afterwards
};

class PortalConsent : public PortalTest, public ::testing::WithParamInterface<Consent> {};

TEST_P(PortalConsent, StartEndsAsTheUserLeftIt) {
    const Consent& c = GetParam();
    STEP(StartMutter("us"));
    if (*c.token) STEP(SetToken(c.token));
    mutter_.SetAnswer(c.answer);
    mutter_.RejectUnknownTokens(c.rejectUnknown);
    options_.mayAsk = c.mayAsk;
    QElapsedTimer timer;
    timer.start();
    const PortalStartResult r = StartSession();
    RecordProperty("start_ms", int(timer.elapsed()));
    EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
    EXPECT_EQ(mutter_.Asks(), c.asks);
    EXPECT_EQ(r.outcome == PortalOutcome::Started, bool(CurrentPortalSession()));
    EXPECT_EQ(r.outcome == PortalOutcome::Started, r.message.isEmpty()) << r.message.toStdString();
    const QString after = Token();
    EXPECT_EQ(!after.isEmpty() && after != c.token, c.tokenKept) << after.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PortalConsent,
    ::testing::Values(
        Consent{"AskedAndGranted", "", false, true, "grant", PortalOutcome::Started, 1, true},
        Consent{"AskedAndRefused", "", false, true, "refuse", PortalOutcome::Refused, 1, false},
        // A token forgotten (a new login): the portal asks again.
        Consent{"ForgottenTokenAsksAgain", "stale", false, true, "grant", PortalOutcome::Started, 1,
                true},
        // A portal that fails the start on it: asked again once, without it.
        Consent{"RejectedTokenAsksAgainOnce", "stale", true, true, "grant", PortalOutcome::Started,
                1, true},
        Consent{"RejectedTokenThenRefused", "stale", true, true, "refuse", PortalOutcome::Refused,
                1, false},
        // Nobody there: never given ends before anything is asked; a token
        // not honoured ends instead of waiting on a dialog.
        Consent{"NeverGivenNoAsking", "", false, false, "nobody", PortalOutcome::NotGiven, 0,
                false},
        Consent{"WithdrawnNoAsking", "stale", false, false, "nobody", PortalOutcome::Withdrawn, 1,
                false},
        Consent{"RejectedNoAsking", "stale", true, false, "nobody", PortalOutcome::Withdrawn, 0,
                false}),
    [](const ::testing::TestParamInfo<Consent>& p) { return std::string(p.param.name); });

}  // namespace
