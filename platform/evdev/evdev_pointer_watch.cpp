#include "platform/evdev/evdev_pointer_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <thread>
#include <vector>

#include "platform/evdev/evdev_devices.h"

struct EvdevPointerWatch::State {
    std::unique_ptr<EvdevDevices> devices;
    std::function<void(const EvdevPointerMotion&)> onMotion;
    int stop = -1;  // eventfd that ends the thread
    bool moved = false;
    EvdevPointerMotion motion;
    std::map<int, EvdevDeviceInfo> absolute;  // by device id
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
            motion.dx = motion.dy = 0;
            motion.absX = motion.absY = -1;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (polled[i + 2].revents) devices->Drain(fds[i].first);
            }
            if (moved) onMotion(motion);
        }
    }
};

EvdevPointerWatch::EvdevPointerWatch(std::string deviceFolder) : folder_(std::move(deviceFolder)) {}

EvdevPointerWatch::~EvdevPointerWatch() {
    Stop();
}

bool EvdevPointerWatch::Start(std::function<void()> onMotion) {
    return Start([onMotion = std::move(onMotion)](const EvdevPointerMotion&) { onMotion(); });
}

namespace {

double Fraction(const input_absinfo& axis, int value) {
    if (axis.maximum <= axis.minimum) return 0;
    const double f = double(value - axis.minimum) / double(axis.maximum - axis.minimum);
    return f < 0 ? 0 : f > 1 ? 1 : f;
}

}  // namespace

bool EvdevPointerWatch::Start(std::function<void(const EvdevPointerMotion&)> onMotion) {
    Stop();
    auto state = std::make_unique<State>();
    State* s = state.get();
    s->onMotion = std::move(onMotion);
    EvdevDevices::Callbacks callbacks;
    callbacks.added = [s](int id, int, const EvdevDeviceInfo& info) {
        if (info.absolute) s->absolute[id] = info;
    };
    callbacks.removed = [s](int id) { s->absolute.erase(id); };
    callbacks.event = [s](int id, const input_event& ev) {
        if (ev.type == EV_REL && (ev.code == REL_X || ev.code == REL_Y) && ev.value) {
            (ev.code == REL_X ? s->motion.dx : s->motion.dy) += ev.value;
            s->moved = true;
        } else if (ev.type == EV_ABS && (ev.code == ABS_X || ev.code == ABS_Y)) {
            auto it = s->absolute.find(id);
            if (it != s->absolute.end()) {
                const bool x = ev.code == ABS_X;
                (x ? s->motion.absX : s->motion.absY) =
                    Fraction(x ? it->second.absX : it->second.absY, ev.value);
            }
            s->moved = true;
        }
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
