#include "frames/autoinput/autoinput_style.h"

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QWidget>

void ApplyAutoInputStyle(QWidget* dialog) {
    // One brush for the life of the process, shared by every dialog.
    static const QBrush background(QColor(246, 246, 246));
    QPalette pal = dialog->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setBrush(g, QPalette::Window, background);
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    dialog->setStyleSheet(QStringLiteral(
        "QGroupBox { background: transparent; border: 1px solid rgb(200, 200, 200);"
        " border-radius: 3px; margin-top: 8px; padding: 10px 4px 4px 4px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0px 3px; }"));
}
