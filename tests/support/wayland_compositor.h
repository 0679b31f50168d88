#pragma once

#include <functional>
#include <string>
#include <vector>

// The part the tests' compositors share (sway, KWin): a private folder
// under /tmp and the compositor's start script run in it
// (tests/support/headless-*.sh), which replaces itself with the compositor.
// The compositor is this process's child, ended with the object (and by the
// kernel when the test itself is killed); the folder goes with it.
class CompositorProcess {
  public:
    ~CompositorProcess();

    // Makes the folder, /tmp/<prefix>.XXXXXX; false with *reason set.
    bool MakeFolder(const std::string& prefix, std::string* reason);
    // Runs "bash script folder args..." and waits until ready() holds, or
    // the compositor ends. False with *reason set to what the script said
    // on standard error (it says why it cannot start here), else to
    // notReady() (ended says whether the compositor ended).
    bool Start(const std::string& script, const std::vector<std::string>& args,
               const std::function<bool()>& ready,
               const std::function<std::string(bool ended)>& notReady, std::string* reason);

    const std::string& Folder() const { return folder_; }
    // The last line of a file in the folder that is not empty (a log's).
    std::string LastLine(const std::string& name) const;

  private:
    std::string folder_;
    int pid_ = 0;
};
