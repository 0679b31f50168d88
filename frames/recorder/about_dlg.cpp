#include "frames/recorder/about_dlg.h"

#include <QGuiApplication>

#include "engine/record/recorder_identity.h"
#include "frames/recorder/vendor_site.h"
#include "platform/version_info.h"
#include "ui/dialog_style.h"

// The icon is the application's, which the main window shows too.
CAboutDlg::CAboutDlg(QWidget* parent)
    : CAboutBox({Identity().programName, ProductVersion().Dotted(), VendorSite(),
                 QGuiApplication::windowIcon(), kVersionId, kLinkId},
                parent) {
    MakeFixedSizeDialog(this);
}
