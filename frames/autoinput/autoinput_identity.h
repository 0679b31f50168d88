#pragma once

#include <QString>

// What makes one program of the auto-input frame itself (Fennick, Sapphel):
// its names, its pictures and its help page. The frame takes everything
// program-specific that is not a control or the run from here.
struct AutoInputIdentity {
    // "Fennick": the main window's caption, the data folder
    // <config>/Velquin/<name>, the caption of message boxes, "About <name>"
    // and "<name>, Version <version>" in the about box.
    QString programName;
    // The single-instance names: the lock, and the local socket through
    // which a second copy finds the first.
    QString mutexName;
    QString windowClass;
    // Compiled-in pictures (Qt resource paths): the program icon for an
    // application that has none of its own (a program's application has the
    // icon theme's files at every size, which the windows show instead), and
    // the strip of 20 x 20 menu images whose image 0 the Help item shows.
    QString iconResource;
    QString menuImagesResource;
    // The help page's path on the vendor's site ("/help-Orrindel.html"); a
    // copy in <program folder>/help/ is opened instead when present.
    QString helpPage;
    // Captions of the Start and Stop buttons.
    QString startText;  // "Start": the window adds " (Ctrl + F1)" while that is registered
    QString stopText;   // "Stop", likewise with Ctrl + F2
    // The caption bar has a minimise box.
    bool minimizeBox = false;
};
