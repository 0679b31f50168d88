#include "platform/wayland/seat_keymap.h"

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

std::string ReadSeatKeymap(uint32_t format, int32_t fd, uint32_t size) {
    std::string text;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* mem = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mem != MAP_FAILED) {
            text.assign(static_cast<const char*>(mem),
                        strnlen(static_cast<const char*>(mem), size));
            munmap(mem, size);
        }
    }
    close(fd);
    return text;
}
