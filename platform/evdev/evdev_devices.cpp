#include "platform/evdev/evdev_devices.h"

#include <libevdev/libevdev.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

EvdevDeviceInfo ReadEvdevDeviceInfo(libevdev* dev) {
    EvdevDeviceInfo info;
    const char* name = libevdev_get_name(dev);
    info.name = name ? name : "";
    info.bustype = uint16_t(libevdev_get_id_bustype(dev));
    info.vendor = uint16_t(libevdev_get_id_vendor(dev));
    info.product = uint16_t(libevdev_get_id_product(dev));
    ClassifyEvdevDevice(&info, [dev](unsigned type, unsigned code) {
        return libevdev_has_event_code(dev, type, code) != 0;
    });
    if (info.absolute) {
        info.absX = *libevdev_get_abs_info(dev, ABS_X);
        info.absY = *libevdev_get_abs_info(dev, ABS_Y);
    }
    return info;
}

EvdevDevices::EvdevDevices(std::string folder, Accept accept, Callbacks callbacks)
    : folder_(std::move(folder)), accept_(std::move(accept)), callbacks_(std::move(callbacks)) {}

EvdevDevices::~EvdevDevices() {
    Close();
}

bool EvdevDevices::Open() {
    if (inotify_ >= 0) return true;
    // Watch before listing, so that a device plugged in between is seen.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return false;
    if (inotify_add_watch(inotify_, folder_.c_str(),
                          IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE) < 0) {
        close(inotify_);
        inotify_ = -1;
        return false;
    }
    if (DIR* dir = opendir(folder_.c_str())) {
        std::vector<std::string> nodes;
        while (dirent* e = readdir(dir)) {
            if (std::strncmp(e->d_name, "event", 5) == 0) nodes.emplace_back(e->d_name);
        }
        closedir(dir);
        for (const std::string& node : nodes) OpenNode(node);
    }
    return true;
}

void EvdevDevices::Close() {
    while (!opened_.empty()) CloseNode(opened_.front()->node);
    if (inotify_ >= 0) close(inotify_);
    inotify_ = -1;
}

std::vector<std::pair<int, int>> EvdevDevices::Fds() const {
    std::vector<std::pair<int, int>> fds;
    for (const auto& d : opened_) fds.emplace_back(d->id, d->fd);
    return fds;
}

void EvdevDevices::OpenNode(const std::string& node) {
    for (const auto& d : opened_)
        if (d->node == node) return;
    const std::string path = folder_ + "/" + node;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;  // not ours to read; a later change of its mode tells again
    libevdev* dev = nullptr;
    if (libevdev_new_from_fd(fd, &dev) < 0) {
        close(fd);
        return;
    }
    const EvdevDeviceInfo info = ReadEvdevDeviceInfo(dev);
    if (!accept_ || !accept_(info)) {
        libevdev_free(dev);
        close(fd);
        return;
    }
    // Monotonic stamps: a change of the wall clock moves no delay.
    libevdev_set_clock_id(dev, CLOCK_MONOTONIC);
    auto d = std::make_unique<Device>();
    d->id = ++lastId_;
    d->fd = fd;
    d->node = node;
    d->dev = dev;
    const int id = d->id;
    opened_.push_back(std::move(d));
    if (callbacks_.added) callbacks_.added(id, fd, info);
}

void EvdevDevices::CloseNode(const std::string& node) {
    for (auto it = opened_.begin(); it != opened_.end(); ++it) {
        if ((*it)->node != node) continue;
        std::unique_ptr<Device> d = std::move(*it);
        opened_.erase(it);
        if (callbacks_.removed) callbacks_.removed(d->id);
        libevdev_free(d->dev);
        close(d->fd);
        return;
    }
}

void EvdevDevices::ServeFolder() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(inotify_, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t off = 0; off < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
            off += ssize_t(sizeof(inotify_event) + e->len);
            if (e->len == 0 || std::strncmp(e->name, "event", 5) != 0) continue;
            const std::string node = e->name;
            if (e->mask & IN_DELETE) {
                CloseNode(node);
            } else {
                OpenNode(node);
            }
        }
    }
}

void EvdevDevices::Drain(int id) {
    Device* d = nullptr;
    for (const auto& o : opened_)
        if (o->id == id) d = o.get();
    if (!d) return;
    input_event ev;
    unsigned flag = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;) {
        const int rc = libevdev_next_event(d->dev, flag, &ev);
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC) {
            // After a dropped stretch libevdev replays the state changes.
            flag = rc == LIBEVDEV_READ_STATUS_SYNC ? LIBEVDEV_READ_FLAG_SYNC
                                                   : LIBEVDEV_READ_FLAG_NORMAL;
            if (callbacks_.event) callbacks_.event(id, ev);
            continue;
        }
        if (rc == -EAGAIN && flag == LIBEVDEV_READ_FLAG_SYNC) {
            flag = LIBEVDEV_READ_FLAG_NORMAL;
            continue;
        }
        if (rc != -EAGAIN) CloseNode(d->node);  // unplugged
        return;
    }
}

void EvdevDevices::DrainAll() {
    std::vector<int> ids;
    for (const auto& d : opened_) ids.push_back(d->id);
    for (int id : ids) Drain(id);
}
