#include "platform/capability_check.h"

#include <algorithm>

namespace {

bool Available(const std::vector<BackendCheck>& backends, const std::string& ability) {
    for (const BackendCheck& b : backends) {
        if (!b.inUse) continue;
        for (const CheckItem& i : b.items)
            if (i.ability == ability && i.available) return true;
    }
    return false;
}

}  // namespace

std::string FormatCapabilityReport(const std::string& program,
                                   const std::vector<BackendCheck>& backends) {
    std::vector<const BackendCheck*> order;
    for (const auto& b : backends) order.push_back(&b);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->inUse && !b->inUse; });
    std::string out = program + " on this desktop:\n";
    for (const BackendCheck* b : order) {
        out += "\n" + b->backend + (b->inUse ? " (in use)" : " (not in use)") + "\n";
        for (const CheckFact& f : b->facts) {
            out += "  " + f.name + ": " + f.value + "\n";
            for (const std::string& line : f.more) out += "    " + line + "\n";
        }
        for (const CheckItem& i : b->items) {
            out += "  " + i.ability + ": " + (i.available ? "yes" : "no");
            if (!i.detail.empty()) out += " - " + i.detail;
            out += "\n";
            if (!i.available && !i.fix.empty()) out += "    fix: " + i.fix + "\n";
        }
    }
    return out;
}

std::string CapabilityWindowLine(const std::vector<BackendCheck>& backends) {
    for (const BackendCheck& b : backends) {
        if (!b.inUse) continue;
        for (const CheckItem& i : b.items) {
            // Another backend in use may stand in (recording from the devices
            // where the desktop lets no program watch).
            if (i.available || Available(backends, i.ability)) continue;
            // Of the backends lacking it, the one that can be mended tells.
            const CheckItem* told = &i;
            for (const BackendCheck& o : backends) {
                if (!o.inUse) continue;
                for (const CheckItem& j : o.items)
                    if (j.ability == i.ability && told->fix.empty() && !j.fix.empty()) told = &j;
            }
            // Beside recording and repeating, only what can be mended is worth the line.
            const bool needed = i.ability == kAbilityRecording || i.ability == kAbilityRepeating;
            if (!needed && told->fix.empty()) continue;
            std::string line = told->ability + ": " + told->detail;
            if (!told->fix.empty()) line += " Fix: " + told->fix;
            return line;
        }
    }
    return {};
}

bool CapabilitiesSuffice(const std::vector<BackendCheck>& backends) {
    return Available(backends, kAbilityRecording) && Available(backends, kAbilityRepeating);
}
