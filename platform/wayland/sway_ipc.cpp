#include "platform/wayland/sway_ipc.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr size_t kHeader = sizeof kMagic + 8;
// A reply longer than this is no reply of a compositor's (a config file is
// the longest thing asked for).
constexpr uint32_t kMaxPayload = 16u << 20;

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

SwayIpc::~SwayIpc() {
    if (fd_ >= 0) ::close(fd_);
}

std::string SwayIpc::SocketPath() {
    for (const char* name : {"SWAYSOCK", "I3SOCK"})
        if (const char* v = getenv(name); v && *v) return v;
    return {};
}

bool SwayIpc::Open(const std::string& path, std::string* error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        if (error) *error = "no IPC socket of the compositor";
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (error) *error = "the compositor's IPC socket " + path + ": " + std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool SwayIpc::Send(uint32_t type, const std::string& payload) {
    if (fd_ < 0) return false;
    char header[kHeader];
    std::memcpy(header, kMagic, sizeof kMagic);
    const uint32_t size = uint32_t(payload.size());
    std::memcpy(header + sizeof kMagic, &size, 4);
    std::memcpy(header + sizeof kMagic + 4, &type, 4);
    return WriteAll(fd_, header, sizeof header) && WriteAll(fd_, payload.data(), payload.size());
}

bool SwayIpc::Read(uint32_t* type, std::string* payload) {
    if (fd_ < 0) return false;
    char header[kHeader];
    if (!ReadAll(fd_, header, sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    uint32_t size = 0;
    std::memcpy(&size, header + sizeof kMagic, 4);
    std::memcpy(type, header + sizeof kMagic + 4, 4);
    if (size > kMaxPayload) return false;
    payload->resize(size);
    return ReadAll(fd_, payload->data(), size);
}

bool SwayIpc::Ask(uint32_t type, const std::string& payload, std::string* reply) {
    if (!Send(type, payload)) return false;
    for (;;) {
        uint32_t got = 0;
        if (!Read(&got, reply)) return false;
        if (got == type) return true;
    }
}

bool SwayIpc::Command(const std::string& commands, std::string* error) {
    std::string reply;
    if (!Ask(kRunCommand, commands, &reply)) {
        if (error) *error = "the compositor closed its IPC connection";
        return false;
    }
    // One result per command: [{"success": true}, {"success": false, "error": "..."}].
    const QJsonArray results = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).array();
    if (results.isEmpty()) {
        if (error) *error = "the compositor's answer was not understood";
        return false;
    }
    for (const QJsonValue& r : results) {
        const QJsonObject o = r.toObject();
        if (!o.value(QStringLiteral("success")).toBool()) {
            if (error) *error = o.value(QStringLiteral("error")).toString().toStdString();
            return false;
        }
    }
    return true;
}
