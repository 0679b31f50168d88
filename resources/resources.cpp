#include "resources/resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitOrrindelResources() {
    Q_INIT_RESOURCE(orrindel);
    Q_INIT_RESOURCE(velquin_icons);
}

static void InitFennickResources() {
    Q_INIT_RESOURCE(fennick);
}

static void InitSapphelResources() {
    Q_INIT_RESOURCE(sapphel);
}

void InitVelquinResources() {
    InitOrrindelResources();
    InitFennickResources();
    InitSapphelResources();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(ProgramIcon(QCoreApplication::applicationName()));
}

QIcon ProgramIcon(const QString& executable) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file =
            QStringLiteral(":/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(executable);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}
