#pragma once

class QWidget;

// Brings a top-level window forward: shown, raised and activated. A
// minimised window is un-minimised first when restore is set; otherwise it
// stays minimised and its task-bar entry asks for the user's attention.
void BringWindowForward(QWidget* window, bool restore);
