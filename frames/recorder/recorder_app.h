#pragma once

#include <QFont>
#include <QString>

#include "frames/shell/program_instance.h"
#include "platform/os_version.h"

// Fills the process-wide folders of a recorder (Folders()): program folder,
// data folder <config>/Velquin/<program> (created with every missing parent),
// its settings file "conf.ini" (not created), and the records folder:
// RecordDirectory of section Option when set, used as written; else
// <documents>/Velquin/Records, in which the sample record
// (Identity().sampleRecordName, where the program has one) is deleted unless
// the OS version is exactly 5.1. The records folder itself is not created.
// Stale temporaries of killed saves are removed from the data and the
// records folder (RemoveStaleTemporaries).
void InitRecorderFolders(const QString& programName, OsVersion os);

// The application object of a recorder program (the one Identity() names):
// all start-up work happens in InitInstance, which then runs the main window
// as a modal dialog. A QApplication must exist.
class RecorderApp {
  public:
    RecorderApp();
    ~RecorderApp();
    RecorderApp(const RecorderApp&) = delete;
    RecorderApp& operator=(const RecorderApp&) = delete;

    // The application object of this process; nullptr before it exists
    // (in tests, for instance).
    static RecorderApp* Current();

    // Always false: either another copy runs (it was asked to bring its
    // window forward), or the main window has been shown and closed.
    bool InitInstance();

    // The dialog font of the desktop at 9 points, and its bold, held for the
    // life of the process.
    const QFont& DialogFont() const { return dialogFont_; }
    const QFont& BoldFont() const { return boldFont_; }

  private:
    ProgramInstance instance_;
    QFont dialogFont_;
    QFont boldFont_;
};
