#include "frames/autoinput/autoinput_about_dlg.h"

#include "frames/autoinput/autoinput_window.h"
#include "platform/version_info.h"

AutoInputAboutDlg::AutoInputAboutDlg(const AutoInputIdentity& identity, QWidget* parent)
    : CAboutBox({identity.programName, ProductVersion().Dotted(), AutoInputVendorSite(),
                 AutoInputIcon(identity), kVersionId, kLinkId},
                parent) {}
