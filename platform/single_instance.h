#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// One copy per user: a lock file held for the life of the process (flock,
// released by the kernel when the process ends, however it ends), plus a
// local socket through which a second copy asks the first to bring its main
// window forward. Both live in the user's private runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/velquin-<uid>), which must be a directory
// owned by the user with no access for anyone else: only the same user can
// reach the socket, so a request needs no further check of its sender.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // lockName names the lock (the program's mutex name), serverName the
    // socket (the program's window-class name).
    SingleInstance(const QString& lockName, const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,      // this copy holds the lock and listens for requests
        Second,     // another copy of this user holds it
        Unchecked,  // no private runtime folder or lock: run as if first
    };
    Claim ClaimInstance();

    // Second copy: delivers the request to bring the first copy's window
    // forward, trying again until timeoutMs has passed while no copy listens
    // yet (it may still be starting). False when none answered in that time.
    bool AskFirstToActivate(int timeoutMs = 5000);

    // The user's private runtime folder, created when it is the /tmp one;
    // empty when no folder passes the ownership and permission check.
    static QString RuntimeFolder();

    QString lockPath() const;
    QString serverPath() const;

  signals:
    // First copy: emitted on each request; the program brings its main
    // window forward (BringWindowForward, ui/window_forward.h).
    void activationRequested();

  private:
    bool Listen();
    void OnNewConnection();
    void Serve(int fd);

    QString lockName_;
    QString serverName_;
    QString folder_;
    int lockFd_ = -1;
    // The listening socket is this object's own: it stays open and its name
    // in place whatever an accept fails with (out of file descriptors, for
    // one); accepting pauses for a moment instead and starts again.
    int listenFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* retry_ = nullptr;
};
