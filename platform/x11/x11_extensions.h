#pragma once

#include <QStringList>

// What the programs need of the X display before they start: a connection
// to $DISPLAY, and the XTEST (injection) and RECORD (capture) extensions.
struct XInputSupport {
    bool displayOpened = false;
    QString displayName;  // $DISPLAY as given, for messages
    QStringList missing;  // names of the missing extensions, in that order

    bool ok() const { return displayOpened && missing.isEmpty(); }
};

// Connects to $DISPLAY and asks for XTEST and RECORD, on a connection of its
// own that it closes again.
XInputSupport CheckXInputSupport();
