#pragma once

#include <QDialog>

// Orrindel's main window: the repeat settings, the record library and the
// commands. Runs as the application's modal main dialog.
class CCorvaneDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCorvaneDlg(QWidget* parent = nullptr);
    ~CCorvaneDlg() override;

    // Command 1000: records a new record (recorder/app/record_command.cpp).
    void RecordCommand();
    // Command 1002 and the start-repeating hotkey: repeats the selected record
    // (recorder/app/repeat_run.cpp).
    void StartRepeat();
};
