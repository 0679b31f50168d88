#pragma once

class QWidget;

// The look every dialog of the program shares: the background is filled with
// RGB(246, 246, 246) and labels, check boxes, radio buttons and group boxes
// draw their text on it transparently. A selection stays visibly highlighted
// while its list has no focus.
void ApplyDialogStyle(QWidget* dialog);
