#pragma once

#include <QString>
#include <QStringList>

// What the presser window shows of its settings, and how it is kept in
// section "Option" of the settings file. Values compare exactly, letter case
// included.
struct KeySettings {
    int keyIndex = -1;  // item of the key list; -1: none selected
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool hold = true;                           // "Hold the key continuously", else the fixed delay
    QString interval = QStringLiteral("1000");  // the delay field's text, as typed
    int timeUnit = 0;                           // item of the unit list
};

// The delay units, in the order the unit list shows them.
const QStringList& DelayUnitNames();

// Reads Key, Alt, Ctrl, Shift, Press, Interval and TimeUnit, in this order.
// A key name that is not in the key list selects none; a unit name that is
// not in the unit list leaves "ms".
KeySettings LoadKeySettings(const QString& settingsFile);

// Writes Key, Alt, Ctrl, Shift, Interval, TimeUnit and Press, in this order.
// Only called with a key selected. False when the file cannot be written.
bool SaveKeySettings(const KeySettings& settings, const QString& settingsFile);
