#include "frames/recorder/about_dlg.h"

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/shell/program_commands.h"
#include "ui/dialog_style.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : CAboutBox(ProgramAboutContent(Identity(), Folders(), kVersionId, kLinkId), parent) {
    MakeFixedSizeDialog(this);
}
