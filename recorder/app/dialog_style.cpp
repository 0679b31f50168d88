#include "recorder/app/dialog_style.h"

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace {

// One brush for the life of the process, shared by every dialog.
const QBrush& BackgroundBrush() {
    static const QBrush brush(QColor(246, 246, 246));
    return brush;
}

}  // namespace

void ApplyDialogStyle(QWidget* dialog) {
    QPalette pal = dialog->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setBrush(g, QPalette::Window, BackgroundBrush());
    }
    // "Selection always shown": the inactive highlight matches the active one.
    pal.setBrush(QPalette::Inactive, QPalette::Highlight,
                 pal.brush(QPalette::Active, QPalette::Highlight));
    pal.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                 pal.brush(QPalette::Active, QPalette::HighlightedText));
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
}
