#pragma once

#include <QString>

// What makes one of the four programs itself to the shell every program
// shares: its name, folders, single-instance names, help page, pictures and
// the program its update check compares. The frames' identities
// (RecorderIdentity, AutoInputIdentity) extend it with what their windows
// need.
struct ProgramIdentity {
    // "Orrindel": window captions, the caption of message boxes, texts,
    // "About <name>" and "<name>, Version <version>" in the about box.
    QString programName;
    QString dataFolderName;  // <config>/Velquin/<this>
    // The single-instance names: the lock, and the local socket through
    // which a second copy finds the first.
    QString lockName;
    QString socketName;
    // A second start restores the first one's window when it is minimised,
    // not just raises it.
    bool restoreOnActivate = true;
    // The help page's path ("/help-Orrindel.html"): the copy in
    // <program folder>/help/ when present, else the vendor's site.
    QString helpPage;
    // Compiled-in pictures (Qt resource paths): the program icon for an
    // application that has none of its own (empty: none), and the strip of
    // 20 x 20 menu images.
    QString iconResource;
    QString menuImagesResource;
    // Help > Update compares the version of this executable in the program
    // folder ("orrindel"); empty: the running program's own.
    QString updateComparedProgram;
    // What the program needs of the display, for the display check's texts:
    // what it does there, completing "... to %1" ("click", "record and
    // repeat input"), and whether it captures input besides injecting it.
    QString displayAction;
    bool capturesInput = false;
};
