#include "platform/evdev/evdev_pointer_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/evdev/evdev_devices.h"

struct EvdevPointerWatch::State {
    std::unique_ptr<EvdevDevices> devices;
    std::function<void()> onMotion;
    int stop = -1;  // eventfd that ends the thread
    bool moved = false;
    std::thread thread;

    void Run() {
        for (;;) {
            std::vector<std::pair<int, int>> fds = devices->Fds();
            std::vector<pollfd> polled;
            polled.push_back({stop, POLLIN, 0});
            polled.push_back({devices->WatchFd(), POLLIN, 0});
            for (const auto& [id, fd] : fds) polled.push_back({fd, POLLIN, 0});
            if (poll(polled.data(), polled.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (polled[0].revents) return;
            if (polled[1].revents) devices->ServeFolder();
            moved = false;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (polled[i + 2].revents) devices->Drain(fds[i].first);
            }
            if (moved) onMotion();
        }
    }
};

EvdevPointerWatch::EvdevPointerWatch(std::string deviceFolder) : folder_(std::move(deviceFolder)) {}

EvdevPointerWatch::~EvdevPointerWatch() {
    Stop();
}

bool EvdevPointerWatch::Start(std::function<void()> onMotion) {
    Stop();
    auto state = std::make_unique<State>();
    State* s = state.get();
    s->onMotion = std::move(onMotion);
    EvdevDevices::Callbacks callbacks;
    callbacks.event = [s](int, const input_event& ev) {
        const bool rel = ev.type == EV_REL && (ev.code == REL_X || ev.code == REL_Y) && ev.value;
        const bool abs = ev.type == EV_ABS && (ev.code == ABS_X || ev.code == ABS_Y);
        if (rel || abs) s->moved = true;
    };
    // Pointers only, none of ours.
    auto accept = [](const EvdevDeviceInfo& info) {
        return !IsOwnDevice(info) && (info.relative || info.absolute);
    };
    s->devices = std::make_unique<EvdevDevices>(folder_, accept, std::move(callbacks));
    if (!s->devices->Open()) return false;
    s->stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s->stop < 0) return false;
    s->thread = std::thread([s] { s->Run(); });
    state_ = std::move(state);
    return true;
}

void EvdevPointerWatch::Stop() {
    if (!state_) return;
    const uint64_t one = 1;
    while (write(state_->stop, &one, sizeof one) < 0 && errno == EINTR) {
    }
    if (state_->thread.joinable()) state_->thread.join();
    close(state_->stop);
    state_.reset();
}
