#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// One copy per user and desktop session: a lock file held for the life of the
// process (flock, released by the kernel when the process ends, however it
// ends), plus a local socket through which a second copy asks the first to
// bring its main window forward. Both live in the user's private runtime
// folder, found the same way whatever the environment holds (a start from
// cron has no XDG_RUNTIME_DIR): /run/user/<uid> when it is the user's
// private folder, else /tmp/velquin-<uid>, made with mode 0700. Either
// must be a directory, not a link, owned by the user with no access for
// anyone else: only the same user can reach the socket, so a request needs
// no further check of its sender. Anything else in its place (planted by
// another user) makes the claim fail; the program then does not start.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // lockName names the lock, socketName the socket (the program's
    // identity gives both); both are joined with the session's key
    // (SessionKey). folder, when given, is used in place of the runtime
    // folder (tests).
    SingleInstance(const QString& lockName, const QString& socketName, QObject* parent = nullptr,
                   const QString& folder = QString());
    ~SingleInstance() override;

    enum class Claim {
        First,   // this copy holds the lock and listens for requests
        Second,  // another copy of this user holds it
        Failed,  // no private runtime folder, or no lock in it: FailureText says why
    };
    Claim ClaimInstance();
    // Why the last claim failed, as a sentence for the user.
    const QString& FailureText() const { return failure_; }

    // Second copy: delivers the request to bring the first copy's window
    // forward, trying again until timeoutMs has passed while no copy listens
    // yet (it may still be starting). False when none answered in that time.
    bool AskFirstToActivate(int timeoutMs = 5000);

    // The user's private runtime folder under runUser (/run/user/<uid>), or
    // under tmp (<tmp>/velquin-<uid>, created when missing); empty, with
    // *error saying why, when the one to use does not pass the check.
    static QString RuntimeFolder(QString* error = nullptr,
                                 const QString& runUser = QStringLiteral("/run/user"),
                                 const QString& tmp = QStringLiteral("/tmp"));
    // What of $DISPLAY tells one X server from another on this machine:
    // the display number, with the host when it is another machine's.
    static QString DisplayKey(const QString& display);
    // What tells one desktop session of the user from another: the X
    // display where there is one (a Wayland desktop's Xwayland included, so
    // a copy on either backend of one desktop is the same copy), else the
    // Wayland compositor's socket ($WAYLAND_DISPLAY, found in
    // $XDG_RUNTIME_DIR when relative), else "none".
    static QString SessionKey(const QString& display, const QString& waylandDisplay,
                              const QString& runtimeDir);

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
    QString fixedFolder_;
    QString failure_;
    int lockFd_ = -1;
    // The listening socket is this object's own: it stays open and its name
    // in place whatever an accept fails with (out of file descriptors, for
    // one); accepting pauses for a moment instead and starts again.
    int listenFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* retry_ = nullptr;
};
