#include "platform/evdev/evdev_capture.h"

#include <QSocketNotifier>

#include <algorithm>
#include <string>

#include "platform/evdev/evdev_devices.h"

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

class EvdevInputHooks final : public PairedInputHooks {
  public:
    explicit EvdevInputHooks(std::function<EvdevCaptureSettings()> settingsAtStart)
        : settingsAtStart_(std::move(settingsAtStart)) {}
    ~EvdevInputHooks() override { Stop(); }

  private:
    bool StartSource(uint32_t* error) override { return Start(error); }
    void DrainSource() override {
        if (devices_) devices_->DrainAll();
    }
    void StopSource() override { Stop(); }

    bool Start(uint32_t* error) {
        if (translator_) return true;
        settings_ = settingsAtStart_();
        keymap_ = settings_.keymapText.empty() ? EvdevKeymap::FromNames(settings_.keyboard)
                                               : EvdevKeymap::FromString(settings_.keymapText);
        if (!keymap_) return Fail(error, EvdevHookError::NoLayout);
        translator_ = std::make_unique<EvdevTranslator>(keymap_.get(), settings_.layout,
                                                        settings_.startPoint, settings_.reader);
        translator_->SetMouseProc([this](const MouseHookEvent& e) {
            if (mouseProc_) mouseProc_(e);
        });
        translator_->SetKeyProc([this](const KeyHookEvent& e) {
            if (keyProc_) keyProc_(e);
        });
        if (!translator_->Start() && settings_.place) settings_.place(translator_->Position());

        EvdevDevices::Callbacks callbacks;
        callbacks.added = [this](int id, int fd, const EvdevDeviceInfo& info) {
            auto n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(n.get(), &QSocketNotifier::activated, n.get(),
                             [this, id] { devices_->Drain(id); });
            notifiers_[id] = std::move(n);
            translator_->AddDevice(id, info);
        };
        callbacks.removed = [this](int id) {
            auto it = notifiers_.find(id);
            if (it != notifiers_.end()) {
                // The notifier may be the caller: let it go once it has returned.
                it->second->setEnabled(false);
                it->second.release()->deleteLater();
                notifiers_.erase(it);
            }
            translator_->RemoveDevice(id);
        };
        callbacks.event = [this](int id, const input_event& ev) { translator_->Feed(id, ev); };
        devices_ = std::make_unique<EvdevDevices>(settings_.deviceFolder, &IsRecordedDevice,
                                                  std::move(callbacks));
        if (!devices_->Open()) {
            Stop();
            return Fail(error, EvdevHookError::NoWatch);
        }
        watch_ = std::make_unique<QSocketNotifier>(devices_->WatchFd(), QSocketNotifier::Read);
        QObject::connect(watch_.get(), &QSocketNotifier::activated, watch_.get(),
                         [this] { devices_->ServeFolder(); });
        if (devices_->Count() == 0) {
            Stop();
            return Fail(error, EvdevHookError::NoDevices);
        }
        return true;
    }

    static bool Fail(uint32_t* error, uint32_t code) {
        if (error) *error = code;
        return false;
    }

    void Stop() {
        watch_.reset();
        if (devices_) devices_->Close();
        devices_.reset();
        notifiers_.clear();
        translator_.reset();
        keymap_.reset();
    }

    std::function<EvdevCaptureSettings()> settingsAtStart_;
    EvdevCaptureSettings settings_;
    std::unique_ptr<EvdevKeymap> keymap_;
    std::unique_ptr<EvdevTranslator> translator_;
    std::unique_ptr<EvdevDevices> devices_;
    std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
    std::unique_ptr<QSocketNotifier> watch_;
};

}  // namespace

std::unique_ptr<InputHooks> CreateEvdevInputHooks(EvdevCaptureSettings settings) {
    return std::make_unique<EvdevInputHooks>([settings] { return settings; });
}

std::unique_ptr<InputHooks> CreateEvdevInputHooks(
    std::function<EvdevCaptureSettings()> settingsAtStart) {
    return std::make_unique<EvdevInputHooks>(std::move(settingsAtStart));
}

QPoint EvdevStartPoint(const QRect& primaryMonitor) {
    return primaryMonitor.center();
}

std::string EvdevRecordingNotice(bool canReadCursor, bool canPlace, QPoint start) {
    if (canReadCursor) return {};
    const std::string at =
        start.isNull() ? ""
                       : " (" + std::to_string(start.x()) + ", " + std::to_string(start.y()) + ")";
    if (canPlace) {
        return "This desktop does not tell programs where the pointer is: recording puts it in the "
               "middle of the screen" +
               at + " and follows the mouse from there.";
    }
    return "This desktop does not tell programs where the pointer is: put it in the middle of the "
           "screen" +
           at + " before recording; recording follows the mouse from there.";
}
