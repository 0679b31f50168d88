// The main window's menu commands that open dialogs or start other programs.
#include <QFileInfo>
#include <QUrl>

#include "platform/shell_open.h"
#include "recorder/app/about_dlg.h"
#include "recorder/app/corvane_dlg.h"
#include "recorder/app/options_dlg.h"
#include "recorder/app/upgrade_dlg.h"
#include "recorder/app/vendor_site.h"
#include "recorder/engine/recorder_settings.h"

namespace {
const QString kHelpPage = QStringLiteral("/help-Orrindel.html");
}

void CCorvaneDlg::ShowOptions() {
    optionsOpen_ = true;
    COptionsDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted) {
        WriteSetting(QLatin1String(kSectionOption), QLatin1String(kKeyRecordDirectory),
                     Folders().recordsFolder);
        ScanRecords();
        LoadRepeatOptions();
        // The reloaded mode and delay decide again which fields are usable.
        UpdateModeControls();
        UpdateDelayControls();
        RegisterMainHotkeys();
    }
    optionsOpen_ = false;
}

void CCorvaneDlg::ShowAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

void CCorvaneDlg::ShowUpgrade() {
    CUpgradeDlg dlg(this);
    dlg.exec();
}

// The help page that ships with the program, so help works offline; the
// vendor's copy when it is missing.
void CCorvaneDlg::OpenHelp() {
    const QString local = Folders().programFolder + QStringLiteral("/help") + kHelpPage;
    if (QFileInfo::exists(local)) {
        OpenUrl(QUrl::fromLocalFile(local).toString());
    } else {
        OpenUrl(VendorPage(kHelpPage));
    }
}

// A sibling program in the program folder; a missing one is not reported.
void CCorvaneDlg::StartTool(const QString& name) {
    StartProgram(Folders().programFolder + u'/' + name);
}
