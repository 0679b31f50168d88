#include "platform/evdev/uinput_device.h"

#include <linux/uinput.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/evdev/evdev_capture.h"
#include "platform/injection_files.h"

namespace {

constexpr char kUinputPath[] = "/dev/uinput";
constexpr uint16_t kVendor = 0x7671;  // ours alone, with BUS_VIRTUAL

input_event Event(uint16_t type, uint16_t code, int32_t value) {
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    return ev;
}

void Syn(std::vector<input_event>* events) {
    events->push_back(Event(EV_SYN, SYN_REPORT, 0));
}

unsigned ButtonCode(UinputButton button) {
    switch (button) {
        case UinputButton::Left:
            return BTN_LEFT;
        case UinputButton::Right:
            return BTN_RIGHT;
        case UinputButton::Middle:
            return BTN_MIDDLE;
    }
    return BTN_LEFT;
}

// ioctl with an int argument passes the value itself.
bool Set(int fd, unsigned long request, int value) {
    return ioctl(fd, request, value) == 0;
}

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

int CreateDevice(const char* name, uint16_t product, const std::vector<std::pair<int, int>>& bits,
                 const std::vector<uinput_abs_setup>& axes, std::string* error) {
    const int fd = open(kUinputPath, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = Reason(kUinputPath);
        return -1;
    }
    bool ok = true;
    for (const auto& [request, value] : bits) ok = ok && Set(fd, unsigned(request), value);
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = kVendor;
    setup.id.product = product;
    setup.id.version = 1;
    std::snprintf(setup.name, sizeof setup.name, "%s", name);
    ok = ok && ioctl(fd, UI_DEV_SETUP, &setup) == 0;
    for (const uinput_abs_setup& a : axes) ok = ok && ioctl(fd, UI_ABS_SETUP, &a) == 0;
    ok = ok && ioctl(fd, UI_DEV_CREATE) == 0;
    if (!ok) {
        *error = Reason("uinput device set-up");
        close(fd);
        return -1;
    }
    return fd;
}

// A compositor takes up a new device once udev has handled it (libinput
// hears of it from udev): the first events written before are lost. Waits,
// a second at most, until udev has the device's event node in its data;
// where there is no udev (a console without it) there is nothing to wait for.
void WaitForUdev(int fd) {
    char sys[64] = {};
    if (ioctl(fd, UI_GET_SYSNAME(sizeof sys - 1), sys) < 0 || !sys[0]) return;
    if (access("/run/udev/data", F_OK) != 0) return;
    const std::string folder = std::string("/sys/devices/virtual/input/") + sys;
    std::string dev;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (std::strncmp(e->d_name, "event", 5) != 0) continue;
            std::ifstream in(folder + "/" + e->d_name + "/dev");
            std::getline(in, dev);  // "13:67"
        }
        closedir(dir);
    }
    if (dev.empty()) return;
    const std::string data = "/run/udev/data/c" + dev;
    for (int i = 0; i < 100 && access(data.c_str(), F_OK) != 0; ++i) usleep(10000);
}

void Destroy(int* fd) {
    if (*fd < 0) return;
    RemoveInjectionFile(*fd);
    ioctl(*fd, UI_DEV_DESTROY);
    close(*fd);
    *fd = -1;
}

}  // namespace

std::vector<input_event> UinputEncoder::MoveTo(QPoint p) const {
    const int x = std::clamp(p.x() - layout_.left(), 0, AxisMaxX());
    const int y = std::clamp(p.y() - layout_.top(), 0, AxisMaxY());
    std::vector<input_event> events{Event(EV_ABS, ABS_X, x), Event(EV_ABS, ABS_Y, y)};
    Syn(&events);
    return events;
}

std::vector<input_event> UinputEncoder::Button(UinputButton button, bool down) {
    const unsigned code = ButtonCode(button);
    if (down) {
        buttons_.insert(code);
    } else {
        buttons_.erase(code);
    }
    std::vector<input_event> events{Event(EV_KEY, uint16_t(code), down ? 1 : 0)};
    Syn(&events);
    return events;
}

std::vector<input_event> UinputEncoder::Wheel(int delta) {
    std::vector<input_event> events;
    if (delta == 0) return events;
    events.push_back(Event(EV_REL, REL_WHEEL_HI_RES, delta));
    wheelCarry_ += delta;
    const int notches = wheelCarry_ / kWheelNotch;
    if (notches != 0) {
        wheelCarry_ -= notches * kWheelNotch;
        events.push_back(Event(EV_REL, REL_WHEEL, notches));
    }
    Syn(&events);
    return events;
}

std::vector<input_event> UinputEncoder::Key(unsigned evdevCode, bool down) {
    if (down) {
        keys_.insert(evdevCode);
    } else {
        keys_.erase(evdevCode);
    }
    std::vector<input_event> events{Event(EV_KEY, uint16_t(evdevCode), down ? 1 : 0)};
    Syn(&events);
    return events;
}

std::vector<input_event> UinputEncoder::ReleaseKeys() {
    std::vector<input_event> events;
    for (unsigned code : keys_) events.push_back(Event(EV_KEY, uint16_t(code), 0));
    keys_.clear();
    if (!events.empty()) Syn(&events);
    return events;
}

std::vector<input_event> UinputEncoder::ReleaseButtons() {
    std::vector<input_event> events;
    for (unsigned code : buttons_) events.push_back(Event(EV_KEY, uint16_t(code), 0));
    buttons_.clear();
    if (!events.empty()) Syn(&events);
    return events;
}

UinputInjector::UinputInjector(EvdevKeymap* keymap, QRect layout)
    : keymap_(keymap), encoder_(layout) {}

UinputInjector::~UinputInjector() {
    Close();
}

bool UinputInjector::Open(std::string* error) {
    if (IsOpen()) return true;
    std::string reason;
    const std::string keyboardName = std::string(kOwnDeviceNamePrefix) + "keyboard";
    const std::string pointerName = std::string(kOwnDeviceNamePrefix) + "pointer";

    std::vector<std::pair<int, int>> keyBits{{int(UI_SET_EVBIT), EV_KEY},
                                             {int(UI_SET_EVBIT), EV_SYN}};
    for (int code = KEY_ESC; code < BTN_MISC; ++code) keyBits.push_back({int(UI_SET_KEYBIT), code});
    keyboard_ = CreateDevice(keyboardName.c_str(), 1, keyBits, {}, &reason);

    if (keyboard_ >= 0) {
        const std::vector<std::pair<int, int>> pointerBits{{int(UI_SET_EVBIT), EV_KEY},
                                                           {int(UI_SET_EVBIT), EV_REL},
                                                           {int(UI_SET_EVBIT), EV_ABS},
                                                           {int(UI_SET_EVBIT), EV_SYN},
                                                           {int(UI_SET_KEYBIT), BTN_LEFT},
                                                           {int(UI_SET_KEYBIT), BTN_RIGHT},
                                                           {int(UI_SET_KEYBIT), BTN_MIDDLE},
                                                           {int(UI_SET_RELBIT), REL_WHEEL},
                                                           {int(UI_SET_RELBIT), REL_WHEEL_HI_RES},
                                                           {int(UI_SET_ABSBIT), ABS_X},
                                                           {int(UI_SET_ABSBIT), ABS_Y}};
        uinput_abs_setup x{};
        x.code = ABS_X;
        x.absinfo.maximum = encoder_.AxisMaxX();
        uinput_abs_setup y{};
        y.code = ABS_Y;
        y.absinfo.maximum = encoder_.AxisMaxY();
        pointer_ = CreateDevice(pointerName.c_str(), 2, pointerBits, {x, y}, &reason);
    }
    if (!IsOpen()) {
        Destroy(&keyboard_);
        Destroy(&pointer_);
        if (error) *error = reason;
        return false;
    }
    AddInjectionFile(keyboard_);
    AddInjectionFile(pointer_);
    WaitForUdev(keyboard_);
    WaitForUdev(pointer_);
    return true;
}

void UinputInjector::Write(int fd, const std::vector<input_event>& events) {
    if (fd < 0 || events.empty()) return;
    const char* data = reinterpret_cast<const char*>(events.data());
    size_t left = events.size() * sizeof(input_event);
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        left -= size_t(n);
    }
}

void UinputInjector::MoveTo(QPoint p) {
    Write(pointer_, encoder_.MoveTo(p));
}

void UinputInjector::Button(UinputButton button, bool down) {
    Write(pointer_, encoder_.Button(button, down));
}

void UinputInjector::Wheel(int delta) {
    Write(pointer_, encoder_.Wheel(delta));
}

bool UinputInjector::Key(unsigned vk, bool down) {
    const unsigned code = keymap_ ? keymap_->EvdevKeyOfVk(vk) : 0;
    if (code == 0) return false;
    // The state follows what is sent, so a layout switch made by the keys
    // sent applies to the keys after it, as on the desktop.
    keymap_->Update(code, down);
    Write(keyboard_, encoder_.Key(code, down));
    return true;
}

int UinputInjector::ReleaseHeld() {
    const std::vector<input_event> keys = encoder_.ReleaseKeys();
    const std::vector<input_event> buttons = encoder_.ReleaseButtons();
    int released = 0;
    for (const auto* events : {&keys, &buttons})
        for (const input_event& ev : *events) released += ev.type == EV_KEY;
    if (keymap_) {
        for (const input_event& ev : keys)
            if (ev.type == EV_KEY) keymap_->Update(ev.code, false);
    }
    Write(keyboard_, keys);
    Write(pointer_, buttons);
    return released;
}

void UinputInjector::Close() {
    if (keyboard_ < 0 && pointer_ < 0) return;
    ReleaseHeld();
    Destroy(&keyboard_);
    Destroy(&pointer_);
}
