#include "tests/support/fake_uinput_kernel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/fake_uinput_protocol.h"

FakeUinputKernel::FakeUinputKernel(const std::string& folder) : path_(folder + "/uinput.sock") {
    unlink(path_.c_str());
    listen_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
    bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listen_, 8);
    if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    setenv(kFakeUinputSocketVar, path_.c_str(), 1);
    thread_ = std::thread([this] { Serve(); });
}

FakeUinputKernel::~FakeUinputKernel() {
    if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
    thread_.join();
    for (const auto& [conn, index] : conns_) ::close(conn);
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    unlink(path_.c_str());
    unsetenv(kFakeUinputSocketVar);
}

std::vector<FakeUinputDevice> FakeUinputKernel::Devices() const {
    std::lock_guard<std::mutex> lock(m_);
    return devices_;
}

bool FakeUinputKernel::WaitFor(
    const std::function<bool(const std::vector<FakeUinputDevice>&)>& pred, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pred(devices_); });
}

void FakeUinputKernel::Serve() {
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const auto& [conn, index] : conns_) fds.push_back({conn, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            const int conn = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn >= 0) {
                std::lock_guard<std::mutex> lock(m_);
                conns_[conn] = devices_.size();
                devices_.emplace_back();
            }
        }
        for (size_t i = 2; i < fds.size(); ++i)
            if (fds[i].revents) Receive(fds[i].fd);
    }
}

void FakeUinputKernel::Receive(int conn) {
    char buf[65536];
    const ssize_t n = recv(conn, buf, sizeof buf, 0);
    std::lock_guard<std::mutex> lock(m_);
    FakeUinputDevice& d = devices_[conns_[conn]];
    if (n <= 0) {
        // The file is closed: what the device held is let go with it.
        d.closed = true;
        d.heldAtClose = d.held;
        d.held.clear();
        ::close(conn);
        conns_.erase(conn);
        changed_.notify_all();
        return;
    }
    if (size_t(n) < sizeof(FakeUinputHeader)) return;
    FakeUinputHeader h;
    std::memcpy(&h, buf, sizeof h);
    const char* payload = buf + sizeof h;
    const size_t size = size_t(n) - sizeof h;
    int value = 0;
    if (size >= sizeof value) std::memcpy(&value, payload, sizeof value);
    if (h.kind == kFakeUinputIoctl) {
        const unsigned long request = h.request;
        if (request == UI_SET_EVBIT) d.evBits.insert(value);
        if (request == UI_SET_KEYBIT) d.keyBits.insert(value);
        if (request == UI_SET_RELBIT) d.relBits.insert(value);
        if (request == UI_SET_ABSBIT) d.absBits.insert(value);
        if (request == UI_DEV_SETUP && size >= sizeof(uinput_setup)) {
            uinput_setup s;
            std::memcpy(&s, payload, sizeof s);
            d.name = s.name;
        }
        if (request == UI_ABS_SETUP && size >= sizeof(uinput_abs_setup)) {
            uinput_abs_setup a;
            std::memcpy(&a, payload, sizeof a);
            d.axes[a.code] = a.absinfo;
        }
        if (request == UI_DEV_CREATE) d.created = true;
        if (request == UI_DEV_DESTROY) d.destroyed = true;
    } else if (h.kind == kFakeUinputWrite) {
        for (size_t off = 0; off + sizeof(input_event) <= size; off += sizeof(input_event)) {
            FakeUinputEvent e;
            e.stampNs = h.stampNs;
            std::memcpy(&e.ev, payload + off, sizeof(input_event));
            d.events.push_back(e);
            if (e.ev.type == EV_KEY && e.ev.value == 1) d.held.insert(e.ev.code);
            if (e.ev.type == EV_KEY && e.ev.value == 0) d.held.erase(e.ev.code);
        }
    }
    changed_.notify_all();
}
