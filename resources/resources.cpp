#include "resources/resources.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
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

namespace {

// Gives every window the program's icon at the turn of the event loop after
// the first paint of any window: decoding its sizes and handing them to the
// window manager (a few hundred kilobytes to the X server) is then not on
// the way to the first window's first paint. Window managers take the icon
// when it comes.
class IconAfterFirstPaint : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                QGuiApplication::setWindowIcon(ProgramIcon(QCoreApplication::applicationName()));
            });
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void InitVelquinResources() {
    InitOrrindelResources();
    InitFennickResources();
    InitSapphelResources();
    if (QCoreApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->installEventFilter(new IconAfterFirstPaint(app));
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
