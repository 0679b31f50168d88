#include "ui/dialog_style.h"

#include <QBrush>
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLayout>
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
    // Group boxes are a frame with the title on its top line and no fill of
    // their own, so the dialog's colour shows through them as well.
    dialog->setStyleSheet(QStringLiteral(
        "QGroupBox { background: transparent; border: 1px solid rgb(200, 200, 200);"
        " border-radius: 3px; margin-top: 8px; padding: 10px 4px 4px 4px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0px 3px; }"
        "QFrame#untitledBox { border: 1px solid rgb(200, 200, 200); border-radius: 3px; }"));
}

QFrame* MakeUntitledBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("untitledBox"));
    return box;
}

void MakeFixedSizeDialog(QDialog* dialog) {
    // With CustomizeWindowHint the window's decorations are exactly the hints
    // given (on X11, its Motif hints); without it the window manager adds its
    // own set, minimise and maximise included.
    Qt::WindowFlags flags = dialog->windowFlags();
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint);
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
    // Held from before the window is first mapped, so that the window
    // manager never offers it for resizing or maximising.
    if (QLayout* layout = dialog->layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
    }
}
