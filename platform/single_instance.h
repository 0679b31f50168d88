#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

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
    // forward. False when no copy listens (it may still be starting).
    bool AskFirstToActivate(int timeoutMs = 2000);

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
    void OnNewConnection();

    QString lockName_;
    QString serverName_;
    QString folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};
