#include "common/program_folder.h"

#include <QCoreApplication>

QString CommonProgramFolder() {
    return QCoreApplication::applicationDirPath();
}
