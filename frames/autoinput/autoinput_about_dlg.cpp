#include "frames/autoinput/autoinput_about_dlg.h"

#include "frames/autoinput/autoinput_app.h"
#include "frames/shell/program_commands.h"

AutoInputAboutDlg::AutoInputAboutDlg(const AutoInputIdentity& identity, QWidget* parent)
    : CAboutBox(ProgramAboutContent(identity, AutoInputFolders(), kVersionId, kLinkId), parent) {}
