#include "platform/keys/xkb_keymap_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace {

unsigned KeysymOf(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout,
                  xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms);
    return n > 0 ? unsigned(syms[0]) : 0;
}

}  // namespace

std::vector<LayoutKeyDesc> XkbKeymapKeys(xkb_keymap* keymap, unsigned layout) {
    std::vector<LayoutKeyDesc> keys;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= last; ++kc) {
        const xkb_layout_index_t n = xkb_keymap_num_layouts_for_key(keymap, kc);
        if (n == 0) continue;
        const xkb_layout_index_t group = layout % n;
        LayoutKeyDesc key;
        key.keycode = kc;
        if (const char* name = xkb_keymap_key_get_name(keymap, kc)) key.name = name;
        key.level0 = KeysymOf(keymap, kc, group, 0);
        key.level1 = KeysymOf(keymap, kc, group, 1);
        keys.push_back(key);
    }
    return keys;
}

unsigned KeycodeOfVkInForce(const std::vector<KeyLayout>& layouts, xkb_state* state, unsigned vk) {
    if (layouts.empty()) return 0;
    const xkb_layout_index_t group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    return layouts[std::min<size_t>(group, layouts.size() - 1)].KeycodeOfVk(vk);
}
