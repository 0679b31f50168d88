#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wayland_driver.h"

// Injection through a keyboard and an absolute pointer made in the kernel's
// uinput for each injecting thread (platform/evdev/uinput_device.h): the way
// every compositor takes, for those without virtual-device protocols. The
// compositor is asked only for the output layout (the pointer's range spans
// it) and the seat's keymap (the keys the compositor will read our key codes
// with); the devices go when the driver does, and with them whatever they
// held.
bool UinputDriverOffered(const std::vector<std::string>& globals, std::string* missing);
std::unique_ptr<WaylandInputDriver> ConnectUinputDriver(const std::string& display,
                                                        const std::string& fallbackLayout,
                                                        std::string* error);
