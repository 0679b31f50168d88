#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

#include "engine/record/record_file.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wayland_observer.h"

class WaylandInputDriver;

// What the tests of the real programs in a Wayland session share, whatever
// the compositor: the observer's button events, the settings a user left,
// and the record of moves, clicks and typed text Orrindel repeats.

std::vector<WaylandObservedEvent> ObservedButtons(const std::vector<WaylandObservedEvent>& events);
// How many button presses the events hold.
size_t ObservedPresses(const std::vector<WaylandObservedEvent>& events);

// Writes the program's conf.ini (in its data folder, name) as the user's.
bool WriteProgramSettings(const ProgramUnderTest& program, const QString& name,
                          const QByteArray& ini);

// A key transition of a record.
struct TypedKey {
    unsigned vk;
    bool down;
};

// What a record types on a layout, and the text a client receives.
struct TypedText {
    const char* layout;
    std::vector<TypedKey> keys;
    std::string text;
};
// "Hi@?" on us (Shift); "Hi@€\"" on de (Shift and AltGr).
const TypedText& TypedOnUs();
const TypedText& TypedOnDe();

// The record: a left click at (300, 200), a right click at (640, 480), then
// the keys, 20 ms apart.
EventList TypedTextAndClicks(const std::vector<TypedKey>& keys);
// The four button events the record's clicks give, where they land; false
// with *why when the events do not hold them as recorded.
bool ClicksAsRecorded(const std::vector<WaylandObservedEvent>& events, std::string* why);

// Moves mouse between two points at the output's top left corner until the
// observer sees a move land at its point: mutter shows the observer's surface
// and only then makes it fullscreen, so until then the pointer is not over
// it, or not at the point it is put at.
bool WaitForThePointerOverTheObserver(WaylandInputDriver& mouse, WaylandObserver& observer);

// Expects clicks to be whole clicks of one button, press and release in
// turn, all at the point x,y.
void ExpectClicksAt(const std::vector<WaylandObservedEvent>& clicks, uint32_t code, int x, int y);
