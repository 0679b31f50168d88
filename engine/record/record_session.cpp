#include "engine/record/record_session.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/record/hotkey_trim.h"
#include "platform/clock.h"
#include "platform/input_seam.h"

namespace {

// A recording in which nothing is captured within this time ends unsaved.
constexpr int64_t kIdleCancelMs = 5000;
// How often the recording loop looks at the stop flag and the idle rule.
constexpr int kLoopCheckMs = 50;
// More events than a hotkey's releases and auto-repeats can make.
constexpr int kMaxHotkeyTail = 64;

}  // namespace

RecordSession::RecordSession(RecordSessionSettings settings)
    : settings_(settings), capture_(settings.displayScale) {}

void RecordSession::Run(RecordHost& host) {
    host.HideForRecording();
    uint32_t error = 0;
    if (!capture_.InstallHooks(settings_.captureKeyboard, &error)) {
        host.TellHookFailure(error);
        host.RecordingOver();
        host.BringBack();
        return;
    }

    // The start hotkey's keys still held now are let go during the
    // recording; their releases are no input of the user's.
    const HotkeyValue& startHotkey = settings_.startHotkey;
    std::vector<unsigned> heldAtStart;
    for (unsigned vk : {startHotkey.vk, Vk::Shift, Vk::Control, Vk::Alt}) {
        if (vk != 0 && Input().KeyIsDown(vk)) heldAtStart.push_back(vk);
    }
    auto held = [&heldAtStart](unsigned vk) {
        return std::find(heldAtStart.begin(), heldAtStart.end(), vk) != heldAtStart.end();
    };
    // Nothing captured but the start hotkey's releases counts as nothing.
    auto nothingCaptured = [&] {
        const std::lock_guard<std::mutex> lock(capture_.Lock());
        if (capture_.List().Count() > kMaxHotkeyTail) return false;
        EventList events = capture_.List();
        DropStartHotkeyTail(events, startHotkey, held);
        return events.IsEmpty();
    };

    host.OpenStopWindow(flags_);

    // The loop ends when Stop is set (the stop window's button or hotkey, or
    // closing the main window), or as cancelled when nothing has been
    // captured within the first five seconds.
    const int64_t start = NowMs();
    bool cancelled = false;
    host.RunUntil(kLoopCheckMs, [&] {
        if (flags_.Stop) return true;
        if (NowMs() - start > kIdleCancelMs && nothingCaptured()) {
            cancelled = true;
            return true;
        }
        return false;
    });

    const bool byHotkey = host.CloseStopWindow();
    capture_.RemoveHooks();
    host.BringBack();

    // The hotkeys' own keystrokes are left out of the record.
    EventList& events = capture_.List();
    DropStartHotkeyTail(events, startHotkey, held);
    if (byHotkey) DropStopHotkeyPress(events, settings_.stopHotkey);
    if (cancelled || events.IsEmpty()) {
        host.RecordingOver();
        // A recording that ends by itself says why, unless the program is
        // closing anyway.
        if (cancelled && !host.CloseRequested()) host.TellIdleCancel();
        return;
    }
    host.OfferSave(events);
    host.RecordingOver();
}
