#pragma once

#include <functional>

#include "engine/record/record_file.h"
#include "engine/record/recorder_identity.h"

// A recording is started and stopped by hotkeys whose own keystrokes the
// hooks see like any other input. Replayed, they would reach the user's
// programs (the stop hotkey's press, releases of keys never pressed): these
// take them out again and leave everything the user did between the two
// hotkeys as it was recorded.

// Whether a captured key (its virtual-key code) is the hotkey's key or one of
// the keys of its modifiers (either side's, or the plain one).
bool IsHotkeyKey(unsigned vk, const HotkeyValue& hotkey);

// The start hotkey's tail at the beginning of a record: for each of its keys
// that was held when the capture began (held(vk)), its events up to and
// including its first release (the release and any auto-repeat before it);
// for every other of its keys, each release that comes before the key's
// first press.
void DropStartHotkeyTail(EventList& events, const HotkeyValue& start,
                         const std::function<bool(unsigned vk)>& held);

// The stop hotkey's press at the end of a record: everything from the last
// press of its key on (it came once the user had asked to stop), and the
// presses of its modifiers still held at that moment. The record's timeline
// stays: the delay of a dropped event goes to the event before it, so the
// last event left waits until the stop hotkey was pressed.
void DropStopHotkeyPress(EventList& events, const HotkeyValue& stop);
