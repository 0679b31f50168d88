#include "platform/wayland/sway_hotkeys.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <xkbcommon/xkbcommon.h>

#include "platform/keys/keysyms.h"
#include "platform/wayland/sway_ipc.h"

namespace {

constexpr char kTagPrefix[] = "velquin-hotkey";

std::string RandomToken() {
    unsigned char bytes[16] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    std::string hex;
    char buf[3];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    return hex;
}

// A combination as a set of lower-case modifier names and a key, the way
// sway compares them: "Control" is "Ctrl", "Mod1" is "Alt", "Mod4" is
// "Super", and key names are matched without regard to case.
std::pair<std::set<std::string>, std::string> Normal(const std::string& combo) {
    std::set<std::string> mods;
    std::string key;
    std::stringstream in(combo);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(in, part, '+')) parts.push_back(part);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string p = parts[i];
        std::transform(p.begin(), p.end(), p.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (i + 1 == parts.size()) {
            key = p;
            break;
        }
        if (p == "control") p = "ctrl";
        if (p == "mod1") p = "alt";
        if (p == "mod4") p = "super";
        mods.insert(p);
    }
    return {mods, key};
}

}  // namespace

SwayHotkeys::SwayHotkeys(std::string ipcPath, std::string lockFolder)
    : ipcPath_(std::move(ipcPath)), lockFolder_(std::move(lockFolder)), token_(RandomToken()) {}

SwayHotkeys::~SwayHotkeys() {
    UnregisterAll();
}

std::vector<std::string> SwayHotkeys::Combinations(unsigned modifiers, unsigned vk) {
    const unsigned keysym = VkToKeysym(vk);
    char name[64] = {};
    if (!keysym || xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return {};
    const unsigned own = modifiers & (HotkeyFlag::Control | HotkeyFlag::Alt | HotkeyFlag::Shift);
    std::vector<unsigned> sets = {own};
    if (modifiers & HotkeyFlag::WithOtherModifiers) {
        for (unsigned extra = 1; extra < 8; ++extra) {
            const unsigned m = own | extra;
            if (std::find(sets.begin(), sets.end(), m) == sets.end()) sets.push_back(m);
        }
    }
    std::vector<std::string> out;
    for (unsigned m : sets) {
        std::string combo;
        if (m & HotkeyFlag::Control) combo += "Ctrl+";
        if (m & HotkeyFlag::Alt) combo += "Alt+";
        if (m & HotkeyFlag::Shift) combo += "Shift+";
        out.push_back(combo + name);
    }
    return out;
}

bool SwayHotkeys::ConfigBinds(const std::string& config, const std::string& combination) {
    const auto wanted = Normal(combination);
    std::map<std::string, std::string> vars;
    std::stringstream lines(config);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "set") {
            std::string name, value;
            if (words >> name && name.size() > 1 && name[0] == '$') {
                std::getline(words >> std::ws, value);
                vars[name] = value;
            }
            continue;
        }
        if (first != "bindsym") continue;
        std::string combo;
        while (words >> combo && combo.rfind("--", 0) == 0) {
        }
        // $variables, longest name first, so $mod does not eat $modx.
        std::vector<std::pair<std::string, std::string>> byLength(vars.begin(), vars.end());
        std::sort(byLength.begin(), byLength.end(),
                  [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        for (const auto& [name, value] : byLength) {
            for (size_t at = combo.find(name); at != std::string::npos; at = combo.find(name, at))
                combo.replace(at, name.size(), value);
        }
        if (!combo.empty() && Normal(combo) == wanted) return true;
    }
    return false;
}

bool SwayHotkeys::Connect() {
    if (commands_) return true;
    if (!QCoreApplication::instance()) return false;
    auto commands = std::make_unique<SwayIpc>();
    auto events = std::make_unique<SwayIpc>();
    std::string error, reply;
    if (!commands->Open(ipcPath_, &error) || !events->Open(ipcPath_, &error)) {
        qWarning("hotkeys: %s", error.c_str());
        return false;
    }
    if (!events->Ask(SwayIpc::kSubscribe, "[\"binding\"]", &reply) ||
        !QJsonDocument::fromJson(QByteArray::fromStdString(reply))
             .object()
             .value(QStringLiteral("success"))
             .toBool()) {
        qWarning("hotkeys: the compositor refused to tell when bindings run");
        return false;
    }
    // The user's configuration, read once: its bindings are theirs.
    std::string configReply;
    if (commands->Ask(SwayIpc::kGetConfig, "", &configReply))
        config_ = QJsonDocument::fromJson(QByteArray::fromStdString(configReply))
                      .object()
                      .value(QStringLiteral("config"))
                      .toString()
                      .toStdString();
    commands_ = std::move(commands);
    events_ = std::move(events);
    notifier_ = new QSocketNotifier(events_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SwayHotkeys::OnEvent);
    // Bindings go with the application object, also when no window
    // unregisters them.
    connect(QCoreApplication::instance(), &QObject::destroyed, this, [this] { UnregisterAll(); });
    return true;
}

int SwayHotkeys::LockCombination(const std::string& combo) {
    // One compositor's bindings: copies on another sway of the same user
    // (another session) bind the key there.
    std::string session = ipcPath_;
    for (char& c : session)
        if (c == '/') c = '_';
    const std::string path = lockFolder_ + "/hotkey-" + session + "-" + combo + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SwayHotkeys::Register(QObject* target, int id, unsigned modifiers, unsigned vk) {
    if (!target || !Connect()) return false;
    Unregister(target, id);
    Registration r;
    r.target = target;
    r.id = id;
    r.combos = Combinations(modifiers, vk);
    if (r.combos.empty()) return false;
    for (const std::string& combo : r.combos) {
        const bool ours =
            std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& o) {
                return std::find(o.combos.begin(), o.combos.end(), combo) != o.combos.end();
            });
        const int fd = ours || ConfigBinds(config_, combo) ? -1 : LockCombination(combo);
        if (fd < 0) {
            for (int held : r.lockFds) ::close(held);
            return false;
        }
        r.lockFds.push_back(fd);
    }
    r.tag = std::string(kTagPrefix) + " " + token_ + " " + std::to_string(++serial_);
    std::string command;
    for (const std::string& combo : r.combos)
        command += "bindsym --no-warn " + combo + " nop " + r.tag + ";";
    std::string error;
    if (!commands_->Command(command, &error)) {
        qWarning("hotkeys: the compositor refused a binding: %s", error.c_str());
        // What was bound before the refusal goes again.
        Remove(r);
        return false;
    }
    connect(target, &QObject::destroyed, this, [this, target] {
        for (Registration& o : registrations_)
            if (o.target == target || o.target.isNull()) Remove(o);
        registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                            [](const Registration& o) { return o.combos.empty(); }),
                             registrations_.end());
    });
    registrations_.push_back(std::move(r));
    return true;
}

void SwayHotkeys::Remove(Registration& r) {
    if (commands_ && !r.combos.empty()) {
        std::string command;
        for (const std::string& combo : r.combos) command += "unbindsym " + combo + ";";
        std::string error;
        // A combination that never got bound is refused; the rest go.
        commands_->Command(command, &error);
    }
    for (int fd : r.lockFds) ::close(fd);
    r.lockFds.clear();
    r.combos.clear();
}

void SwayHotkeys::Unregister(QObject* target, int id) {
    for (Registration& r : registrations_)
        if (r.id == id && r.target == target) Remove(r);
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [](const Registration& r) { return r.combos.empty(); }),
                         registrations_.end());
}

void SwayHotkeys::UnregisterAll() {
    for (Registration& r : registrations_) Remove(r);
    registrations_.clear();
}

void SwayHotkeys::OnEvent() {
    uint32_t type = 0;
    std::string payload;
    if (!events_->Read(&type, &payload)) {
        // The compositor went: nothing more will come.
        notifier_->setEnabled(false);
        return;
    }
    if (type != SwayIpc::kBindingEvent) return;
    const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
    const std::string command = event.value(QStringLiteral("binding"))
                                    .toObject()
                                    .value(QStringLiteral("command"))
                                    .toString()
                                    .toStdString();
    for (const Registration& r : registrations_) {
        if (command == "nop " + r.tag && r.target) {
            QCoreApplication::postEvent(r.target, new HotkeyEvent(r.id));
            return;
        }
    }
}
