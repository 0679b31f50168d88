// The main window's menu commands that open dialogs or start other programs.
#include "recorder/app/corvane_dlg.h"
#include "recorder/app/options_dlg.h"
#include "recorder/engine/recorder_settings.h"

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
