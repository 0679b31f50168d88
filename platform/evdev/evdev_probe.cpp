#include "platform/evdev/evdev_probe.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr char kInputFolder[] = "/dev/input";
constexpr char kUinput[] = "/dev/uinput";
constexpr char kGroup[] = "input";
// Where udev reads rules from (the package's, then the administrator's).
constexpr const char* kRuleFolders[] = {"/usr/lib/udev/rules.d", "/lib/udev/rules.d",
                                        "/etc/udev/rules.d", "/usr/local/lib/udev/rules.d"};

bool HasGroup(gid_t gid) {
    if (getegid() == gid) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid) return true;
    return false;
}

bool Listed(const group& g) {
    const passwd* pw = getpwuid(getuid());
    if (!pw) return false;
    if (pw->pw_gid == g.gr_gid) return true;
    for (char** m = g.gr_mem; m && *m; ++m)
        if (std::strcmp(*m, pw->pw_name) == 0) return true;
    return false;
}

}  // namespace

EvdevFacts ReadEvdevFacts() {
    EvdevFacts f;
    if (DIR* dir = opendir(kInputFolder)) {
        f.inputFolder = true;
        while (dirent* e = readdir(dir)) {
            if (std::strncmp(e->d_name, "event", 5) != 0) continue;
            ++f.eventNodes;
            const std::string path = std::string(kInputFolder) + "/" + e->d_name;
            if (access(path.c_str(), R_OK) == 0) ++f.readableNodes;
        }
        closedir(dir);
    }
    if (const group* g = getgrnam(kGroup)) {
        f.inInputGroup = HasGroup(g->gr_gid);
        f.listedInInputGroup = f.inInputGroup || Listed(*g);
    }
    f.uinputNode = access(kUinput, F_OK) == 0;
    f.uinputWritable = access(kUinput, W_OK) == 0;
    for (const char* folder : kRuleFolders) {
        const std::string path = std::string(folder) + "/" + kUinputRuleName;
        if (access(path.c_str(), R_OK) == 0) f.ruleInstalled = true;
    }
    return f;
}

EvdevCapabilities JudgeEvdev(const EvdevFacts& f) {
    EvdevCapabilities c;
    c.canCapture = f.readableNodes > 0;
    c.canInject = f.uinputWritable;
    if (!c.canCapture) {
        if (!f.inputFolder || f.eventNodes == 0) {
            c.missing.push_back({"Recording: this system has no input devices in /dev/input.",
                                 "sudo modprobe evdev", true});
        } else if (f.listedInInputGroup && !f.inInputGroup) {
            c.missing.push_back(
                {"Recording: you are in the input group, but this session started before you "
                 "were added.",
                 "log out and log in again", true});
        } else {
            c.missing.push_back(
                {"Recording: reading the input devices needs membership of the input group.",
                 "sudo usermod -aG input $USER (then log out and log in again)", true});
        }
    }
    if (!c.canInject) {
        if (!f.uinputNode) {
            c.missing.push_back({"Repeating: this system has no uinput device (/dev/uinput).",
                                 "sudo modprobe uinput"});
        } else if (!f.ruleInstalled) {
            c.missing.push_back(
                {"Repeating: /dev/uinput is not given to your session; the rule "
                 "that gives it is not installed.",
                 "sudo apt install --reinstall velquin"});
        } else {
            c.missing.push_back(
                {"Repeating: /dev/uinput is not given to this session yet (it is "
                 "given to the user at the seat).",
                 "sudo udevadm trigger --name-match=uinput"});
        }
    }
    return c;
}

BackendCheck EvdevBackendCheck(const EvdevCapabilities& caps, bool inUse) {
    BackendCheck b;
    b.backend = "Input devices (evdev and uinput)";
    b.inUse = inUse;
    const EvdevMissing* capture = nullptr;
    const EvdevMissing* inject = nullptr;
    for (const EvdevMissing& m : caps.missing) (m.recording ? capture : inject) = &m;
    // The texts of the missing pieces name their ability first.
    auto why = [](const EvdevMissing* m) {
        const size_t colon = m->what.find(": ");
        return colon == std::string::npos ? m->what : m->what.substr(colon + 2);
    };
    auto item = [&](const char* ability, bool ok, const EvdevMissing* m, const char* how,
                    const char* needs) {
        CheckItem i;
        i.ability = ability;
        i.available = ok;
        if (ok) {
            i.detail = how;
        } else if (m) {
            i.detail = needs ? needs + std::string(" ") + why(m) : why(m);
            i.fix = m->fix;
        }
        b.items.push_back(i);
    };
    item(kAbilityRecording, caps.canCapture, capture,
         "from the keyboards and mice in /dev/input, ones plugged in later included", nullptr);
    item(kAbilityRepeating, caps.canInject, inject,
         "through a keyboard and an absolute pointer made in /dev/uinput for each run", nullptr);
    item("Hotkeys", caps.canCapture, capture,
         "read from the keyboards: the key also reaches the window in front",
         "Hotkeys are read from the keyboards, as recording reads them:");
    item("Hand-move detection", caps.canCapture, capture,
         "from the mice's own motion; a replay's own pointer is left out",
         "It reads the mice, as recording does:");
    return b;
}
