#pragma once

#include <cstdint>
#include <string>

// A connection to the IPC socket of sway or i3 ($SWAYSOCK, else $I3SOCK):
// messages framed as "i3-ipc", payload length, message type, payload (JSON).
class SwayIpc {
  public:
    enum Type : uint32_t { kRunCommand = 0, kSubscribe = 2, kGetConfig = 9 };
    // Event types have the high bit set; a binding ran.
    static constexpr uint32_t kBindingEvent = 0x80000005;

    SwayIpc() = default;
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // The socket the environment names; empty when neither variable is set.
    static std::string SocketPath();
    // Connects to path; false with *error set when nothing answers there.
    bool Open(const std::string& path, std::string* error);
    int fd() const { return fd_; }

    // Sends one message and reads messages up to its reply (events that come
    // first are skipped); false once the connection is lost.
    bool Ask(uint32_t type, const std::string& payload, std::string* reply);
    // Runs sway commands; false with *error holding the compositor's words
    // when one failed.
    bool Command(const std::string& commands, std::string* error);

    // Reads one whole message (blocking); false once the connection is lost.
    bool Read(uint32_t* type, std::string* payload);

  private:
    bool Send(uint32_t type, const std::string& payload);
    int fd_ = -1;
};
