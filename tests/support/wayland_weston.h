#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <string>

// A headless weston of one test's own, in a private runtime folder: a
// compositor with none of the virtual-device protocols, so programs inject
// there only through uinput. Killed with the object.
class HeadlessWeston {
  public:
    // False with *reason set when weston cannot run here.
    bool Start(std::string* reason);
    ~HeadlessWeston();
    // The socket path clients connect to.
    QString Display() const { return run_.path() + "/wayland-weston"; }

  private:
    QTemporaryDir run_;
    QProcess weston_;
};
