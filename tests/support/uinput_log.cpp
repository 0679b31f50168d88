#include "tests/support/uinput_log.h"

#include <algorithm>
#include <cmath>

#include "platform/evdev/evdev_capture.h"
#include "tests/support/evemu_file.h"

bool ReadUinputLog(const std::vector<FakeUinputDevice>& devices, UinputLog* log,
                   std::string* error) {
    *log = UinputLog();
    for (const FakeUinputDevice& d : devices) {
        if (!log->keyboard && d.name == std::string(kOwnDeviceNamePrefix) + "keyboard")
            log->keyboard = &d;
        if (!log->pointer && d.name == std::string(kOwnDeviceNamePrefix) + "pointer")
            log->pointer = &d;
    }
    if (!log->keyboard || !log->pointer) {
        *error = "no uinput keyboard and pointer of ours among " + std::to_string(devices.size()) +
                 " devices";
        return false;
    }
    std::vector<std::pair<int64_t, bool>> seen;  // stamp, whether a user would see an event
    QPoint last(-1, -1);
    for (const FakeUinputDevice* d : {log->keyboard, log->pointer}) {
        QPoint p(-1, -1);
        bool event = false;
        for (const FakeUinputEvent& e : d->events) {
            if (e.ev.type == EV_ABS) (e.ev.code == ABS_X ? p.rx() : p.ry()) = e.ev.value;
            if (e.ev.type == EV_KEY || e.ev.type == EV_REL) {
                (d == log->keyboard ? log->keys : log->buttons).push_back(e.ev);
                event = true;
            }
            if (e.ev.type != EV_SYN) continue;
            if (p != QPoint(-1, -1)) {
                log->points.push_back(p);
                if (p != last) event = true;
                last = p;
            }
            log->frames.emplace_back(e.stampNs, d == log->pointer);
            seen.emplace_back(e.stampNs, event);
            p = QPoint(-1, -1);
            event = false;
        }
    }
    std::stable_sort(log->frames.begin(), log->frames.end());
    std::stable_sort(seen.begin(), seen.end());
    for (const auto& [stamp, event] : seen)
        if (event) log->eventStampsNs.push_back(stamp);
    return true;
}

std::vector<input_event> KeysOfStream(const EvemuDevice& d) {
    std::vector<input_event> out;
    for (const EvemuEvent& e : d.events) {
        if (!(e.type == EV_KEY && e.value != 2) && e.type != EV_REL) continue;
        if (e.type == EV_REL && e.code != REL_WHEEL && e.code != REL_WHEEL_HI_RES) continue;
        input_event ev{};
        ev.type = e.type;
        ev.code = e.code;
        ev.value = e.value;
        out.push_back(ev);
    }
    return out;
}

std::string DescribeEvents(const std::vector<input_event>& events) {
    std::string s;
    for (const input_event& e : events)
        s += std::to_string(e.type) + ":" + std::to_string(e.code) + "=" + std::to_string(e.value) +
             " ";
    return s;
}

std::vector<double> GapErrorsMs(const std::vector<int64_t>& stampsNs,
                                const std::vector<int64_t>& wantMs) {
    std::vector<double> errors;
    const size_t n = std::min(stampsNs.size(), wantMs.size());
    for (size_t i = 1; i < n; ++i) {
        const double gap = double(stampsNs[i] - stampsNs[0]) / 1e6;
        errors.push_back(std::abs(gap - double(wantMs[i] - wantMs[0])));
    }
    std::sort(errors.begin(), errors.end());
    return errors;
}

bool LeftByAKilledProcess(const std::vector<FakeUinputDevice>& devices,
                          std::set<unsigned>* released, std::string* why) {
    released->clear();
    why->clear();
    for (const FakeUinputDevice& d : devices) {
        if (!d.created || d.destroyed || !d.closed) *why += d.name + ": not made and left; ";
        if (!d.held.empty())
            *why += d.name + ": still holds " + std::to_string(d.held.size()) + "; ";
        released->insert(d.heldAtClose.begin(), d.heldAtClose.end());
    }
    if (devices.empty()) *why = "no devices";
    return why->empty();
}
