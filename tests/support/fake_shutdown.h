#pragma once

#include <QString>

// The shutdown every test process uses: it counts the requests and answers
// with a chosen result, and never reaches the system. The test main installs
// it before any test runs.
class FakeShutdown {
  public:
    static void Install();
    static int Calls();
    // The answer to later requests (default true), and the reason a refusal gives.
    static void SetResult(bool accepted, const QString& reason = kRefusal);
    static void Reset();  // no calls, answer true

    static constexpr const char* kRefusal = "Access denied by the test";
};
