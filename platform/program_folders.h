#pragma once

#include <QString>

// The folders every program has, fixed at start-up (a recorder adds its
// records folder: RecorderFolders).
struct ProgramFolders {
    QString programFolder;  // folder of the executable, no trailing "/"
    QString dataFolder;     // <config>/Velquin/<data folder name>
    QString settingsFile;   // <data folder>/conf.ini (not created: the first write does)
};

// The folders of the program whose data folder is named dataFolderName; the
// data folder is created with every missing parent (failures are silent) and
// temporaries left in it by saves that were killed are removed.
ProgramFolders MakeProgramFolders(const QString& dataFolderName);
