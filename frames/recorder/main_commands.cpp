// The main window's menu commands that open dialogs or start other programs.
#include <QFileInfo>
#include <QUrl>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/about_dlg.h"
#include "frames/recorder/options_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/upgrade_dlg.h"
#include "frames/recorder/vendor_site.h"
#include "platform/shell_open.h"
#include "ui/update_dlg.h"

void RecorderWindow::ShowOptions() {
    optionsOpen_ = true;
    COptionsDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted) {
        WriteSetting(QLatin1String(kSectionOption), QLatin1String(kKeyRecordDirectory),
                     Folders().recordsFolder);
        ScanRecords();
        if (Identity().hotkeysFromSettings) {
            // The saved repeat options come back, and the start hotkeys as
            // the dialog may have set them.
            LoadRepeatOptions();
            // The reloaded mode and delay decide again which fields are usable.
            UpdateModeControls();
            UpdateDelayControls();
            RegisterMainHotkeys();
        }
    }
    optionsOpen_ = false;
}

void RecorderWindow::ShowAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

// The latest published version against this program's own, or against the
// recorder executable in the program folder when the identity names one.
void RecorderWindow::ShowUpdate() {
    const QString& compared = Identity().updateComparedProgram;
    RunUpdateCheck(this, Identity().programName,
                   compared.isEmpty() ? QString() : Folders().programFolder + u'/' + compared,
                   VendorSite());
}

void RecorderWindow::ShowUpgrade() {
    CUpgradeDlg dlg(this);
    dlg.exec();
}

// The help page that ships with the program, so help works offline; the
// vendor's copy when it is missing.
void RecorderWindow::OpenHelp() {
    const QString local = Folders().programFolder + QStringLiteral("/help") + Identity().helpPage;
    if (QFileInfo::exists(local)) {
        OpenUrl(QUrl::fromLocalFile(local).toString());
    } else {
        OpenUrl(VendorPage(Identity().helpPage));
    }
}

// A sibling program in the program folder; a missing one is not reported.
void RecorderWindow::StartTool(const QString& name) {
    StartProgram(Folders().programFolder + u'/' + name);
}
