#pragma once

#include <cstdint>
#include <string>

// The text of a keymap the compositor hands over in wl_keyboard.keymap
// (XKB text in a memory file); empty for another format or when it cannot
// be read. Closes fd.
std::string ReadSeatKeymap(uint32_t format, int32_t fd, uint32_t size);
