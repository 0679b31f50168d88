#pragma once

class QDialog;
class QFrame;
class QWidget;

// The look every dialog of the program shares: the background is filled with
// RGB(246, 246, 246) and labels, check boxes, radio buttons and group boxes
// draw their text on it transparently. A selection stays visibly highlighted
// while its list has no focus. Group boxes are drawn as a frame without a fill
// of their own; one without a title takes no room for it.
void ApplyDialogStyle(QWidget* dialog);

// A dialog whose size its contents fix: the layout holds it at its size
// (minimum = maximum, so it can be neither resized nor maximised) and the
// window asks for a title bar with a close button only (Motif hints, which
// most window managers follow; openbox draws its title buttons regardless).
// Call once the dialog's layout is set; other window flags are kept.
void MakeFixedSizeDialog(QDialog* dialog);

// A frame drawn like a group box without a title.
QFrame* MakeUntitledBox(QWidget* parent);
