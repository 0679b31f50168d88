// Makes the run's uinput devices, presses Shift and the left button, says so
// on standard output and waits to be killed: what a run that dies leaves.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/evdev/uinput_device.h"

int main() {
    auto keymap = EvdevKeymap::FromNames(XkbNames{"", "", "us", "", ""});
    if (!keymap) return 1;
    UinputInjector injector(keymap.get(), QRect(0, 0, 1920, 1080));
    std::string error;
    if (!injector.Open(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    injector.MoveTo(QPoint(640, 480));
    injector.Key(0xA0, true);
    injector.Button(UinputButton::Left, true);
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) pause();
}
