#include "platform/program_folders.h"

#include "platform/atomic_file.h"
#include "platform/folders.h"

ProgramFolders MakeProgramFolders(const QString& dataFolderName) {
    ProgramFolders f;
    f.programFolder = ProgramFolder();
    f.dataFolder = ConfigFolder() + QStringLiteral("/Velquin/") + dataFolderName;
    CreateFolderTree(f.dataFolder);
    // Temporaries left by saves that were killed go at start-up too, not
    // only before the next save in their folder.
    RemoveStaleTemporaries(f.dataFolder);
    f.settingsFile = f.dataFolder + QStringLiteral("/conf.ini");
    return f;
}
