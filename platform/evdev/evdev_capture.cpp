#include "platform/evdev/evdev_capture.h"

#include <QSocketNotifier>

#include <libevdev/libevdev.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/virtual_keys.h"

namespace {

// Key codes below the buttons' range and above it (KEY_OK and later) are keys.
bool IsButtonCode(unsigned code) {
    return code >= BTN_MISC && code < KEY_OK;
}

int MapAxis(int value, const input_absinfo& axis, int origin, int length) {
    const int range = axis.maximum - axis.minimum;
    if (range <= 0 || length <= 1) return origin;
    const long long scaled =
        (static_cast<long long>(value - axis.minimum) * (length - 1) + range / 2) / range;
    return origin + static_cast<int>(scaled);
}

}  // namespace

bool IsOwnDevice(const EvdevDeviceInfo& info) {
    return info.name.rfind(kOwnDeviceNamePrefix, 0) == 0;
}

bool IsRecordedDevice(const EvdevDeviceInfo& info) {
    return !IsOwnDevice(info) && (info.keyboard || info.relative || info.absolute);
}

void ClassifyEvdevDevice(EvdevDeviceInfo* info,
                         const std::function<bool(unsigned, unsigned)>& has) {
    info->keyboard = has(EV_KEY, KEY_A) && has(EV_KEY, KEY_SPACE);
    const bool left = has(EV_KEY, BTN_LEFT);
    info->relative = left && has(EV_REL, REL_X) && has(EV_REL, REL_Y);
    // A touchpad's absolute axes are a finger's place on the pad, not a point
    // of the screen.
    const bool touchpad = has(EV_KEY, BTN_TOOL_FINGER);
    info->absolute = left && !touchpad && has(EV_ABS, ABS_X) && has(EV_ABS, ABS_Y);
    info->hiResWheel = has(EV_REL, REL_WHEEL_HI_RES);
}

uint32_t EvdevTimeMs(const input_event& ev) {
    const uint64_t ms =
        uint64_t(ev.input_event_sec) * 1000u + uint64_t(ev.input_event_usec) / 1000u;
    return static_cast<uint32_t>(ms);
}

EvdevTranslator::EvdevTranslator(EvdevKeymap* keymap, QRect layout, QPoint startPoint,
                                 CursorReader reader)
    : keymap_(keymap),
      layout_(layout),
      start_(startPoint),
      reader_(std::move(reader)),
      position_(Clamp(startPoint)) {}

QPoint EvdevTranslator::Clamp(QPoint p) const {
    if (layout_.isEmpty()) return p;
    return QPoint(std::clamp(p.x(), layout_.left(), layout_.right()),
                  std::clamp(p.y(), layout_.top(), layout_.bottom()));
}

bool EvdevTranslator::Start() {
    QPoint p;
    anchorRead_ = reader_ && reader_(&p);
    position_ = Clamp(anchorRead_ ? p : start_);
    return anchorRead_;
}

void EvdevTranslator::AddDevice(int id, const EvdevDeviceInfo& info) {
    Device d;
    d.info = info;
    devices_[id] = d;
}

void EvdevTranslator::RemoveDevice(int id) {
    devices_.erase(id);
}

void EvdevTranslator::Feed(int id, const input_event& ev) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    Device& d = it->second;
    switch (ev.type) {
        case EV_REL:
            if (ev.code == REL_X) d.dx += ev.value;
            if (ev.code == REL_Y) d.dy += ev.value;
            if (ev.code == REL_WHEEL_HI_RES && d.info.hiResWheel) d.wheel += ev.value;
            if (ev.code == REL_WHEEL && !d.info.hiResWheel) d.wheel += ev.value * 120;
            break;
        case EV_ABS:
            if (!d.info.absolute) break;
            if (ev.code == ABS_X) d.absX = ev.value, d.absMoved = true;
            if (ev.code == ABS_Y) d.absY = ev.value, d.absMoved = true;
            break;
        case EV_KEY:
            // A press or release comes after the motion of its frame: report
            // the motion first, so that the press is at its point.
            if (ev.value == 2) break;
            Report(d, ev);
            if (IsButtonCode(ev.code)) {
                Button(ev.code, ev.value != 0, EvdevTimeMs(ev));
            } else {
                Key(ev.code, ev.value != 0, EvdevTimeMs(ev));
            }
            break;
        case EV_SYN:
            if (ev.code == SYN_REPORT) Report(d, ev);
            if (ev.code == SYN_DROPPED) d.dx = d.dy = d.wheel = 0, d.absMoved = false;
            break;
        default:
            break;
    }
}

void EvdevTranslator::Report(Device& d, const input_event& ev) {
    const uint32_t time = EvdevTimeMs(ev);
    bool moved = false;
    if (d.dx || d.dy) {
        position_ = Clamp(position_ + QPoint(d.dx, d.dy));
        d.dx = d.dy = 0;
        moved = true;
    }
    if (d.absMoved) {
        d.absMoved = false;
        const int x = d.absX < 0 ? position_.x()
                                 : MapAxis(d.absX, d.info.absX, layout_.left(), layout_.width());
        const int y = d.absY < 0 ? position_.y()
                                 : MapAxis(d.absY, d.info.absY, layout_.top(), layout_.height());
        position_ = Clamp(QPoint(x, y));
        moved = true;
    }
    if (moved && mouseProc_) {
        MouseHookEvent m;
        m.message = MouseMessage::Move;
        m.x = position_.x();
        m.y = position_.y();
        m.timeMs = time;
        mouseProc_(m);
    }
    if (d.wheel) {
        const int delta = std::clamp(d.wheel, -32768, 32767);
        d.wheel = 0;
        if (mouseProc_) {
            MouseHookEvent m;
            m.message = MouseMessage::Wheel;
            m.x = position_.x();
            m.y = position_.y();
            m.wheel = static_cast<int16_t>(delta);
            m.timeMs = time;
            mouseProc_(m);
        }
    }
}

void EvdevTranslator::Button(unsigned code, bool down, uint32_t timeMs) {
    uint32_t message = 0;
    switch (code) {
        case BTN_LEFT:
            message = down ? MouseMessage::LeftDown : MouseMessage::LeftUp;
            break;
        case BTN_RIGHT:
            message = down ? MouseMessage::RightDown : MouseMessage::RightUp;
            break;
        case BTN_MIDDLE:
            message = down ? MouseMessage::MiddleDown : MouseMessage::MiddleUp;
            break;
        default:
            return;
    }
    // The desktop's cursor moved by its own acceleration: where it can be
    // read, the press is where the desktop has it.
    QPoint p;
    if (down && reader_ && reader_(&p)) position_ = Clamp(p);
    if (!mouseProc_) return;
    MouseHookEvent m;
    m.message = message;
    m.x = position_.x();
    m.y = position_.y();
    m.timeMs = timeMs;
    mouseProc_(m);
}

void EvdevTranslator::Key(unsigned code, bool down, uint32_t timeMs) {
    if (!keymap_) return;
    // Like an X event, a key reports the state before it.
    const unsigned vk = keymap_->VkOfEvdevKey(code);
    const bool alt = keymap_->AltActive() || keymap_->IsAltKey(code);
    const bool control = keymap_->ControlActive();
    keymap_->Update(code, down);
    if (vk == 0 || !keyProc_) return;
    const bool sys = (alt && !control) || vk == Vk::F10;
    KeyHookEvent k;
    if (down) {
        k.message = sys ? KeyMessage::SysKeyDown : KeyMessage::KeyDown;
    } else {
        k.message = sys ? KeyMessage::SysKeyUp : KeyMessage::KeyUp;
    }
    k.vk = vk;
    k.timeMs = timeMs;
    keyProc_(k);
}

namespace {

EvdevDeviceInfo ReadInfo(libevdev* dev) {
    EvdevDeviceInfo info;
    const char* name = libevdev_get_name(dev);
    info.name = name ? name : "";
    info.bustype = uint16_t(libevdev_get_id_bustype(dev));
    info.vendor = uint16_t(libevdev_get_id_vendor(dev));
    info.product = uint16_t(libevdev_get_id_product(dev));
    ClassifyEvdevDevice(&info, [dev](unsigned type, unsigned code) {
        return libevdev_has_event_code(dev, type, code) != 0;
    });
    if (info.absolute) {
        info.absX = *libevdev_get_abs_info(dev, ABS_X);
        info.absY = *libevdev_get_abs_info(dev, ABS_Y);
    }
    return info;
}

class EvdevInputHooks final : public InputHooks {
  public:
    explicit EvdevInputHooks(EvdevCaptureSettings settings) : settings_(std::move(settings)) {}
    ~EvdevInputHooks() override { Stop(); }

    bool InstallMouseHook(MouseProc proc, uint32_t* error) override {
        if (!Start(error)) return false;
        mouseProc_ = std::move(proc);
        return true;
    }
    bool InstallKeyboardHook(KeyProc proc, uint32_t* error) override {
        if (!Start(error)) return false;
        keyProc_ = std::move(proc);
        return true;
    }
    void RemoveMouseHook() override {
        DrainAll();
        mouseProc_ = nullptr;
        if (!keyProc_) Stop();
    }
    void RemoveKeyboardHook() override {
        DrainAll();
        keyProc_ = nullptr;
        if (!mouseProc_) Stop();
    }

  private:
    struct Open {
        int id = 0;
        int fd = -1;
        std::string node;
        libevdev* dev = nullptr;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    bool Start(uint32_t* error) {
        if (translator_) return true;
        keymap_ = EvdevKeymap::FromNames(settings_.keyboard);
        if (!keymap_) return Fail(error, EvdevHookError::NoLayout);
        translator_ = std::make_unique<EvdevTranslator>(keymap_.get(), settings_.layout,
                                                        settings_.startPoint, settings_.reader);
        translator_->SetMouseProc([this](const MouseHookEvent& e) {
            if (mouseProc_) mouseProc_(e);
        });
        translator_->SetKeyProc([this](const KeyHookEvent& e) {
            if (keyProc_) keyProc_(e);
        });
        translator_->Start();

        // Watch before listing, so that a device plugged in between is seen.
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0 ||
            inotify_add_watch(inotify_, settings_.deviceFolder.c_str(),
                              IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE) < 0) {
            Stop();
            return Fail(error, EvdevHookError::NoWatch);
        }
        watch_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
        QObject::connect(watch_.get(), &QSocketNotifier::activated, watch_.get(),
                         [this] { ServeFolder(); });

        if (DIR* dir = opendir(settings_.deviceFolder.c_str())) {
            std::vector<std::string> nodes;
            while (dirent* e = readdir(dir)) {
                if (std::strncmp(e->d_name, "event", 5) == 0) nodes.emplace_back(e->d_name);
            }
            closedir(dir);
            for (const std::string& node : nodes) OpenDevice(node);
        }
        if (opened_.empty()) {
            Stop();
            return Fail(error, EvdevHookError::NoDevices);
        }
        return true;
    }

    static bool Fail(uint32_t* error, uint32_t code) {
        if (error) *error = code;
        return false;
    }

    void OpenDevice(const std::string& node) {
        for (const auto& o : opened_)
            if (o->node == node) return;
        const std::string path = settings_.deviceFolder + "/" + node;
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;  // not ours to read; a later change of its mode tells again
        libevdev* dev = nullptr;
        if (libevdev_new_from_fd(fd, &dev) < 0) {
            close(fd);
            return;
        }
        const EvdevDeviceInfo info = ReadInfo(dev);
        if (!IsRecordedDevice(info)) {
            libevdev_free(dev);
            close(fd);
            return;
        }
        // Monotonic stamps: a change of the wall clock moves no delay.
        libevdev_set_clock_id(dev, CLOCK_MONOTONIC);
        auto o = std::make_unique<Open>();
        o->id = ++lastId_;
        o->fd = fd;
        o->node = node;
        o->dev = dev;
        o->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        const int id = o->id;
        QObject::connect(o->notifier.get(), &QSocketNotifier::activated, o->notifier.get(),
                         [this, id] { Drain(id); });
        translator_->AddDevice(id, info);
        opened_.push_back(std::move(o));
    }

    void ServeFolder() {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = read(inotify_, buf, sizeof buf);
            if (n <= 0) return;
            for (ssize_t off = 0; off < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
                off += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0 || std::strncmp(e->name, "event", 5) != 0) continue;
                const std::string node = e->name;
                if (e->mask & IN_DELETE) {
                    CloseNode(node);
                } else {
                    OpenDevice(node);
                }
            }
        }
    }

    void Drain(int id) {
        Open* o = Find(id);
        if (!o) return;
        input_event ev;
        unsigned flag = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            const int rc = libevdev_next_event(o->dev, flag, &ev);
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC) {
                // After a dropped stretch libevdev replays the state changes.
                flag = rc == LIBEVDEV_READ_STATUS_SYNC ? LIBEVDEV_READ_FLAG_SYNC
                                                       : LIBEVDEV_READ_FLAG_NORMAL;
                translator_->Feed(id, ev);
                continue;
            }
            if (rc == -EAGAIN && flag == LIBEVDEV_READ_FLAG_SYNC) {
                flag = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            if (rc != -EAGAIN) CloseNode(o->node);  // unplugged
            return;
        }
    }

    void DrainAll() {
        std::vector<int> ids;
        for (const auto& o : opened_) ids.push_back(o->id);
        for (int id : ids) Drain(id);
    }

    Open* Find(int id) {
        for (const auto& o : opened_)
            if (o->id == id) return o.get();
        return nullptr;
    }

    void CloseNode(const std::string& node) {
        for (auto it = opened_.begin(); it != opened_.end(); ++it) {
            if ((*it)->node != node) continue;
            // The notifier may be the caller: let it go once it has returned.
            (*it)->notifier->setEnabled(false);
            (*it)->notifier.release()->deleteLater();
            translator_->RemoveDevice((*it)->id);
            libevdev_free((*it)->dev);
            close((*it)->fd);
            opened_.erase(it);
            return;
        }
    }

    void Stop() {
        while (!opened_.empty()) CloseNode(opened_.front()->node);
        watch_.reset();
        if (inotify_ >= 0) close(inotify_);
        inotify_ = -1;
        translator_.reset();
        keymap_.reset();
    }

    EvdevCaptureSettings settings_;
    std::unique_ptr<EvdevKeymap> keymap_;
    std::unique_ptr<EvdevTranslator> translator_;
    std::vector<std::unique_ptr<Open>> opened_;
    std::unique_ptr<QSocketNotifier> watch_;
    int inotify_ = -1;
    int lastId_ = 0;
    MouseProc mouseProc_;
    KeyProc keyProc_;
};

}  // namespace

std::unique_ptr<InputHooks> CreateEvdevInputHooks(EvdevCaptureSettings settings) {
    return std::make_unique<EvdevInputHooks>(std::move(settings));
}
