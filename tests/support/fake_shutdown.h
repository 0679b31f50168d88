#pragma once

// The shutdown every test process uses: it counts the requests and answers
// with a chosen result, and never reaches the system. The test main installs
// it before any test runs.
class FakeShutdown {
  public:
    static void Install();
    static int Calls();
    static void SetResult(bool accepted);  // the answer to later requests (default true)
    static void Reset();                   // no calls, answer true
};
