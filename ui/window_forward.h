#pragma once

class QWidget;

// Brings a top-level window forward: un-minimised when restore is set and it
// is minimised, then shown, raised and activated.
void BringWindowForward(QWidget* window, bool restore);
