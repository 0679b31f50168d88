// The main window's menu commands that open dialogs or start other programs.
#include "engine/record/recorder_settings.h"
#include "frames/recorder/about_dlg.h"
#include "frames/recorder/options_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/upgrade_dlg.h"
#include "platform/shell_open.h"

void RecorderWindow::ShowOptions() {
    optionsOpen_ = true;
    COptionsDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted) {
        WriteSetting(QLatin1String(kSectionOption), QLatin1String(kKeyRecordDirectory),
                     Folders().recordsFolder);
        ScanRecords();
        if (EngineIdentity().hotkeysFromSettings) {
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

void RecorderWindow::ShowUpgrade() {
    CUpgradeDlg dlg(this);
    dlg.exec();
}

// A sibling program in the program folder; a missing one is not reported.
void RecorderWindow::StartTool(const QString& name) {
    StartProgram(Folders().programFolder + u'/' + name);
}
