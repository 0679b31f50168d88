#pragma once

#include <QPoint>

#include <string>

#include "platform/input_seam.h"

struct WaylandDriverKind;

// The input seam on a Wayland compositor: every thread that injects gets a
// driver object of its own (its own connection to the compositor), made on
// its first call and dropped, with whatever it still holds released, when
// the thread ends. Coordinates are layout coordinates.
//
// Reading the cursor: Wayland lets no client ask where the pointer is. The
// seam knows the point it last put the pointer at and the points a surface
// of ours saw it at (point capture's overlay, WaylandPointerSeen); while a
// pointer watch runs on the seat's mice, their motion is added from there.
// A hand move otherwise is not seen, and before any of these there is no
// position (false).

// What the seam's drivers are and where they connect; set once, before the
// seam is first used.
void SetWaylandInput(const WaylandDriverKind* kind, const std::string& display,
                     const std::string& fallbackLayout);
InputSeam* CreateWaylandInputSeam();

// A session of the driver's (the desktop's leave, wayland_driver.h) has
// started: each thread makes its driver anew at its next call, as one made
// before could not connect, or injects into a session that has ended.
void WaylandInputSessionStarted();

// Tells the seam where a surface of ours saw the pointer, in layout
// coordinates.
void WaylandPointerSeen(QPoint layoutPoint);

// Whether the hand-move detection of a replay reads the seat's mice
// (platform/evdev/evdev_pointer_watch.h), where this process may read the
// input devices; without, the seam sees no hand move. Set before the seam
// is first used.
void WatchHandMovesOnDevices(bool on);
