#include "platform/evdev/evdev_keymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/keys/keysyms.h"
#include "platform/keys/xkb_keymap_keys.h"

namespace {

std::string EnvOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The value of a shell assignment: quotes removed.
std::string Unquote(std::string v) {
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r' || v.back() == ' ')) v.pop_back();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

XkbNames ParseKeyboardConfig(const std::string& text) {
    XkbNames names;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = Unquote(line.substr(eq + 1));
        if (key == "XKBMODEL") names.model = value;
        if (key == "XKBLAYOUT") names.layout = value;
        if (key == "XKBVARIANT") names.variant = value;
        if (key == "XKBOPTIONS") names.options = value;
    }
    return names;
}

XkbNames SessionXkbNames() {
    XkbNames names;
    names.rules = EnvOr("XKB_DEFAULT_RULES");
    names.model = EnvOr("XKB_DEFAULT_MODEL");
    names.layout = EnvOr("XKB_DEFAULT_LAYOUT");
    names.variant = EnvOr("XKB_DEFAULT_VARIANT");
    names.options = EnvOr("XKB_DEFAULT_OPTIONS");
    if (!names.layout.empty()) return names;
    std::ifstream in("/etc/default/keyboard");
    if (!in) return names;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    XkbNames system = ParseKeyboardConfig(text);
    system.rules = names.rules;
    return system;
}

std::unique_ptr<EvdevKeymap> EvdevKeymap::FromNames(const XkbNames& names) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context) return nullptr;
    auto field = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    const xkb_rule_names rmlvo{field(names.rules), field(names.model), field(names.layout),
                               field(names.variant), field(names.options)};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<EvdevKeymap>(new EvdevKeymap(context, keymap));
}

std::unique_ptr<EvdevKeymap> EvdevKeymap::FromString(const std::string& text) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context) return nullptr;
    xkb_keymap* keymap = xkb_keymap_new_from_string(
        context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<EvdevKeymap>(new EvdevKeymap(context, keymap));
}

EvdevKeymap::EvdevKeymap(xkb_context* context, xkb_keymap* keymap)
    : context_(context), keymap_(keymap), state_(xkb_state_new(keymap)) {
    const unsigned count = std::max(1u, unsigned(xkb_keymap_num_layouts(keymap_)));
    for (unsigned g = 0; g < count; ++g) keys_.push_back(XkbKeymapKeys(keymap_, g));
    for (const auto& keys : keys_) layouts_.emplace_back(keys);
}

const std::vector<LayoutKeyDesc>& EvdevKeymap::Keys(unsigned index) const {
    return keys_[index < keys_.size() ? index : 0];
}

EvdevKeymap::~EvdevKeymap() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void EvdevKeymap::Update(unsigned evdevCode, bool down) {
    xkb_state_update_key(state_, evdevCode + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
}

unsigned EvdevKeymap::CurrentLayout() const {
    const unsigned index = unsigned(xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    return index < layouts_.size() ? index : 0;
}

const KeyLayout& EvdevKeymap::Layout(unsigned index) const {
    return layouts_[index < layouts_.size() ? index : 0];
}

unsigned EvdevKeymap::VkOfEvdevKey(unsigned evdevCode) const {
    const unsigned keycode = evdevCode + 8;
    const unsigned group = CurrentLayout();
    const KeyLayout& layout = Layout(group);
    unsigned sym = layout.Level0(keycode);
    // The keypad's digits stand for VK_NUMPAD0..9 while Num Lock is on and
    // Shift is not held, as Windows reports them.
    if (KeysymIsKeypad(sym) &&
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0 &&
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) <= 0) {
        const unsigned numeric = layout.Level1(keycode);
        if (KeysymIsKeypad(numeric)) sym = numeric;
    }
    return layout.VkOfKey(keycode, sym);
}

bool EvdevKeymap::IsAltKey(unsigned evdevCode) const {
    const unsigned sym = Layout(CurrentLayout()).Level0(evdevCode + 8);
    return sym == XKB_KEY_Alt_L || sym == XKB_KEY_Alt_R;
}

bool EvdevKeymap::AltActive() const {
    return xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
}

bool EvdevKeymap::ControlActive() const {
    return xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
}

bool EvdevKeymap::ShiftActive() const {
    return xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
}

bool EvdevKeymap::OtherModifiersActive() const {
    for (const char* name : {XKB_MOD_NAME_LOGO, "Mod5"})
        if (xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0) return true;
    return false;
}

unsigned EvdevKeymap::EvdevKeyOfVk(unsigned vk) const {
    const unsigned keycode = Layout(CurrentLayout()).KeycodeOfVk(vk);
    return keycode >= 8 ? keycode - 8 : 0;
}
