#pragma once

#include <QIcon>
#include <QString>

// Compiled-in resources live in static libraries; the linker keeps them only
// when something refers to them, so programs call this once at start, after
// the application object exists. It also gives the application the icon of
// the program it is (its application name, set by HandleInfoArguments), which
// every window and about box without an icon of its own then shows: once the
// first window has been painted, so the icon is not on the way to that paint.
void InitVelquinResources();

// A program's icon ("orrindel", "corvane", "fennick", "sapphel") at every
// size it is drawn at, the same pictures as the desktop's icon theme gets;
// an empty icon for another name.
QIcon ProgramIcon(const QString& executable);
