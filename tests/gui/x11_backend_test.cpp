#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/x11/x11_backend.h"

// The X11 backend's display check: what a program lacks, in words naming the
// program and what it does; nothing on a display with XTEST and RECORD.

namespace {

class DisplayVariable {
  public:
    explicit DisplayVariable(const char* value) : saved_(qgetenv("DISPLAY")) {
        if (value) qputenv("DISPLAY", value);
    }
    ~DisplayVariable() { qputenv("DISPLAY", saved_); }

  private:
    QByteArray saved_;
};

TEST(X11Backend, DisplayCheckSaysWhatIsMissingInTheProgramsWords) {
    struct Case {
        const char* display;  // nullptr: the test's own
        DisplayNeeds needs;
        bool opened;
        QString missingText;
    };
    const DisplayNeeds recorder{QStringLiteral("Orrindel"),
                                QStringLiteral("record and repeat input"), true};
    const DisplayNeeds clicker{QStringLiteral("Fennick"), QStringLiteral("click"), false};
    const Case cases[] = {
        {":987654", recorder, false,
         QStringLiteral("Orrindel cannot open the X display \":987654\". It needs an X11 session "
                        "(or Xwayland) to record and repeat input.")},
        {":987654", clicker, false,
         QStringLiteral("Fennick cannot open the X display \":987654\". It needs an X11 session "
                        "(or Xwayland) to click.")},
        {nullptr, recorder, true, QString()},
        {nullptr, clicker, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needs.programName.toStdString() + " on " +
                     (c.display ? c.display : "the test's display"));
        const DisplayVariable display(c.display);
        const DisplayStatus status = X11Backend().CheckDisplay(c.needs);
        EXPECT_EQ(status.opened, c.opened);
        EXPECT_EQ(status.missingText, c.missingText);
    }
}

// The X server asks nobody: a session starts at once, on the calling thread.
TEST(X11Backend, SessionStartsAtOnce) {
    bool answered = false;
    X11Backend().StartSession({false, QString()}, [&](const SessionStart& start) {
        answered = true;
        EXPECT_TRUE(start.ok);
    });
    EXPECT_TRUE(answered);
    const CapabilitySet can = X11Backend().Capabilities();
    EXPECT_TRUE(can.canCapture && can.canReadCursor && can.canConsumeHotkeys);
    EXPECT_FALSE(can.needsConsent);
}

}  // namespace
