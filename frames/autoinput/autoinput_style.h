#pragma once

class QWidget;

// The look of the auto-input programs' dialogs: the background filled with
// RGB(246, 246, 246), labels, check boxes, radio buttons and group boxes
// drawing their text on it transparently, group boxes drawn as a frame with
// the title on its top line and no fill of their own.
void ApplyAutoInputStyle(QWidget* dialog);
