#pragma once

#include <QDBusConnection>
#include <QString>

#include <string>

// A headless mutter of one test's own (tests/support/headless-mutter.sh):
// one virtual monitor of 1280x720, a private session bus and PipeWire, and
// the tests' desktop portal (velquin_test_portal) in front of mutter's
// remote-desktop API, whose dialog answers as the test tells it. Everything
// is this process's child and ends with the object (and with the test,
// however it ends). Started by root, mutter runs as the unprivileged user
// tools/install-deps.sh creates. Needs a QCoreApplication (Start makes one
// when there is none).
class HeadlessMutter {
  public:
    // layout: the keyboard's XKB layout ("us", "de"). False with *reason
    // set when mutter cannot be started on this machine.
    bool Start(const std::string& layout, std::string* reason);
    ~HeadlessMutter();

    // The Wayland socket path clients connect to.
    const std::string& Display() const { return display_; }
    // The session bus's address, for a program started by the test.
    const QString& BusAddress() const { return address_; }
    // A connection of this test's own to the session bus.
    QDBusConnection Bus() const;

    // How the portal's dialog answers from now on: "grant", "refuse", or
    // "nobody" (it stays open).
    void SetAnswer(const QString& answer);
    // The user takes the permission back: the tokens given are refused.
    void Withdraw();
    // Whether a token the portal does not know fails the start (true)
    // instead of bringing up the dialog.
    void RejectUnknownTokens(bool reject);
    // How many times the portal has shown its dialog.
    unsigned Asks() const;

  private:
    QDBusMessage Control(const QString& method, const QVariantList& args) const;

    std::string folder_;
    std::string display_;
    QString address_;
    QString busName_;
    int pid_ = 0;
};
