#pragma once

class QWidget;

// Brings a top-level window forward at the user's request (a second start of
// the program): shown, raised and activated as the user's own action. A
// minimised window is un-minimised first when restore is set; otherwise it
// stays minimised and its task-bar entry asks for the user's attention.
void BringWindowForward(QWidget* window, bool restore);
