#pragma once

#include <QIcon>
#include <QString>

#include "frames/shell/program_identity.h"
#include "platform/program_folders.h"
#include "ui/about_box.h"

class QWidget;

// The vendor's web site: setting VendorSite of section Option of the
// program's settings file, else the built-in address. No trailing slash.
QString VendorSite(const ProgramFolders& folders);

// The program's icon: the application's, else the icon theme's pictures of
// the application's name (the application takes them only after the first
// paint), else the identity's compiled-in icon.
QIcon ProgramWindowIcon(const ProgramIdentity& identity);

// What the program's about box shows: "About <name>", the program icon,
// "<name>, Version <product version>" (an empty version when the
// executable's cannot be read), the link to the vendor's site; the two ids
// are those of the version line and the link.
AboutBoxContent ProgramAboutContent(const ProgramIdentity& identity, const ProgramFolders& folders,
                                    int versionId, int linkId);

// Help > Update: the latest published version against the program's own, or
// against that of identity.updateComparedProgram in the program folder (0.0
// when it is missing).
void RunProgramUpdateCheck(QWidget* parent, const ProgramIdentity& identity,
                           const ProgramFolders& folders);

// Help > Help: the help page that ships with the program, so help works
// offline; the vendor's copy when it is missing.
void OpenProgramHelp(const ProgramIdentity& identity, const ProgramFolders& folders);
