#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

// Presses of virtual keys as a record holds them, for the drivers' typing
// tables: Shift and AltGr as keys of their own, letters and digits by the US
// names the X11 backend gives them, and the text the layout must make of them.
struct Typing {
    const char* layout;
    std::vector<std::pair<unsigned, bool>> keys;  // virtual key, down
    const char* text;
};

// vk pressed and let go with the keys of held around it.
inline std::vector<std::pair<unsigned, bool>> Tap(std::initializer_list<unsigned> held,
                                                  unsigned vk) {
    std::vector<std::pair<unsigned, bool>> out;
    for (unsigned m : held) out.push_back({m, true});
    out.push_back({vk, true});
    out.push_back({vk, false});
    for (unsigned m : held) out.push_back({m, false});
    return out;
}

inline std::vector<std::pair<unsigned, bool>> Join(
    std::initializer_list<std::vector<std::pair<unsigned, bool>>> parts) {
    std::vector<std::pair<unsigned, bool>> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
