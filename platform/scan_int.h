#pragma once

#include <QString>

#include <optional>

// An integer typed into a field or stored in a settings file, read as
// scanf's "%d" reads it: leading blanks (space, \t to \r) skipped, an optional
// sign, decimal digits up to the first other character, clamped to the int
// range; nothing when the text does not start with a number.
std::optional<int> ScanInt(const QString& text);
