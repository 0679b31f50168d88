#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "platform/hotkeys.h"

class QSocketNotifier;
class SwayIpc;

// System-wide hotkeys on sway and i3: each registration is a key binding
// made at run time through the compositor's IPC. The binding's command is a
// "nop" carrying a tag of this process (a random token and a serial); the
// compositor tells every IPC client subscribed to binding events that it
// ran, and the service delivers the HotkeyEvent for its own tags. So the
// key never reaches the focused window, nothing is started per press, and
// a binding a crashed copy left behind runs nothing at all (its tag belongs
// to no running copy); the next copy to register the key replaces it.
//
// A key combination is refused when the compositor's configuration binds it
// (the user's own binding stays), or when another of our programs holds it
// on this compositor (a lock file per compositor and combination in the
// user's runtime folder, released by the kernel however that program ends). Bindings are removed
// when unregistered, when their target goes, and when the application object ends.
class SwayHotkeys final : public QObject, public HotkeyService {
    Q_OBJECT
  public:
    // ipcPath: the compositor's IPC socket; lockFolder: where the
    // per-combination locks live (the user's private runtime folder).
    SwayHotkeys(std::string ipcPath, std::string lockFolder);
    ~SwayHotkeys() override;

    bool Register(QObject* target, int id, unsigned modifiers, unsigned vk) override;
    void Unregister(QObject* target, int id) override;
    // Removes every binding of this process.
    void UnregisterAll();

    // The combinations sway would be given for a registration, in sway's
    // words ("Ctrl+Shift+F2"): the modifiers asked for and, with
    // WithOtherModifiers, each of them with any of Ctrl, Alt and Shift
    // added. Empty when vk has no key name.
    static std::vector<std::string> Combinations(unsigned modifiers, unsigned vk);
    // Whether config (a sway or i3 configuration's text) binds combination
    // with bindsym ($variables set in it are read; modifier names and case
    // as sway takes them).
    static bool ConfigBinds(const std::string& config, const std::string& combination);

  private:
    struct Registration {
        QPointer<QObject> target;
        int id = 0;
        std::string tag;
        std::vector<std::string> combos;
        std::vector<int> lockFds;
    };

    bool Connect();
    void OnEvent();
    void Remove(Registration& r);
    int LockCombination(const std::string& combo);

    std::string ipcPath_;
    std::string lockFolder_;
    std::string token_;
    int serial_ = 0;
    std::unique_ptr<SwayIpc> commands_;
    std::unique_ptr<SwayIpc> events_;
    QSocketNotifier* notifier_ = nullptr;
    std::string config_;
    std::vector<Registration> registrations_;
};
