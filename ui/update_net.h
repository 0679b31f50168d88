#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>

// The HTTP side of the update check (our own bounded HTTP/1.1 client on a
// socket, no Qt network access manager) lives in a module of its own,
// libvelquin_update_net.so in the program folder, so that a program loads Qt
// Network (and the Kerberos, proxy and resolver libraries it pulls in) only
// when the user asks for an update check, not at every start. The module is
// built with the programs; this is all they know of it.
class UpdateNetFetch {
  public:
    using Done = std::function<void(bool ok, const QByteArray& body)>;

    virtual ~UpdateNetFetch() = default;

    // Sends a GET of url with agent as its User-Agent, always to the network
    // (no cache). done is called once, from the event loop, with whether the
    // server answered with a 2xx status and a body no longer than maxBytes,
    // and what was read of it (at most maxBytes + 1 bytes). A new Get, Abort
    // or destroying the object ends the request before without a call.
    virtual void Get(const QUrl& url, const QByteArray& agent, qint64 maxBytes, Done done) = 0;
    virtual void Abort() = 0;
    // What the last request has read so far.
    virtual QByteArray Received() const = 0;
};

// The file name of the module, and its one entry point: it makes a fetcher,
// or none when the interface version asked for is not the one it was built
// with (a module left over from another build).
inline constexpr char kUpdateNetModule[] = "libvelquin_update_net.so";
inline constexpr char kUpdateNetEntry[] = "velquin_update_net_create";
inline constexpr int kUpdateNetInterface = 1;
using UpdateNetCreate = UpdateNetFetch* (*)(int interfaceVersion);
