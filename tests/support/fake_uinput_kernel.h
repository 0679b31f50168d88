#pragma once

#include <linux/input.h>
#include <linux/uinput.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The kernel's side of the tests' fake /dev/uinput: listens where
// $VELQUIN_FAKE_UINPUT_SOCKET names and keeps, for each file opened there,
// the device it set up and every event written, stamped when written. A file
// closed without destroying its device is what a killed process leaves; the
// kernel then destroys the device and releases what it held.
struct FakeUinputEvent {
    int64_t stampNs = 0;
    input_event ev{};
};

struct FakeUinputDevice {
    std::string name;
    std::set<int> evBits, keyBits, relBits, absBits;
    std::map<int, input_absinfo> axes;
    bool created = false;
    bool destroyed = false;  // UI_DEV_DESTROY
    bool closed = false;     // the file is closed (by the program or at its end)
    std::vector<FakeUinputEvent> events;
    std::set<unsigned> held;         // keys and buttons down now
    std::set<unsigned> heldAtClose;  // what was down when the file closed
};

class FakeUinputKernel {
  public:
    // Listens on a socket in folder, and points the environment variable there.
    explicit FakeUinputKernel(const std::string& folder);
    ~FakeUinputKernel();

    std::vector<FakeUinputDevice> Devices() const;
    // Waits until pred holds for the devices or timeoutMs pass; returns pred's last answer.
    bool WaitFor(const std::function<bool(const std::vector<FakeUinputDevice>&)>& pred,
                 int timeoutMs) const;

  private:
    void Serve();
    void Receive(int conn);

    std::string path_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex m_;
    mutable std::condition_variable changed_;
    std::map<int, size_t> conns_;  // connection -> index in devices_
    std::vector<FakeUinputDevice> devices_;
};
