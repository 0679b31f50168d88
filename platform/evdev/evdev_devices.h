#pragma once

#include <linux/input.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/evdev/evdev_capture.h"

struct libevdev;

// The event devices of a folder (/dev/input) that a reader accepts, opened
// with libevdev and kept up to date through inotify: devices plugged in
// later are opened, unplugged ones closed. No thread and no event loop of
// its own: the owner watches WatchFd() and each device's fd (with socket
// notifiers, or poll() on a thread of its own) and calls ServeFolder and
// Drain when they are readable. Events carry CLOCK_MONOTONIC stamps.
class EvdevDevices {
  public:
    using Accept = std::function<bool(const EvdevDeviceInfo&)>;
    struct Callbacks {
        std::function<void(int id, int fd, const EvdevDeviceInfo& info)> added;
        // The device's fd is closed right after this returns.
        std::function<void(int id)> removed;
        std::function<void(int id, const input_event& ev)> event;
    };

    EvdevDevices(std::string folder, Accept accept, Callbacks callbacks);
    ~EvdevDevices();
    EvdevDevices(const EvdevDevices&) = delete;
    EvdevDevices& operator=(const EvdevDevices&) = delete;

    // Watches the folder and opens what it holds; false when the folder
    // cannot be watched. Finding no device is no failure: one may come.
    bool Open();
    void Close();
    int WatchFd() const { return inotify_; }
    size_t Count() const { return opened_.size(); }
    // (id, fd) of every open device.
    std::vector<std::pair<int, int>> Fds() const;

    // Reads the folder's changes.
    void ServeFolder();
    // Reads what a device has to tell; an unplugged device is closed.
    void Drain(int id);
    void DrainAll();

  private:
    struct Device {
        int id = 0;
        int fd = -1;
        std::string node;
        libevdev* dev = nullptr;
    };
    void OpenNode(const std::string& node);
    void CloseNode(const std::string& node);

    std::string folder_;
    Accept accept_;
    Callbacks callbacks_;
    int inotify_ = -1;
    int lastId_ = 0;
    std::vector<std::unique_ptr<Device>> opened_;
};

// Reads what a libevdev device can send.
EvdevDeviceInfo ReadEvdevDeviceInfo(libevdev* dev);
