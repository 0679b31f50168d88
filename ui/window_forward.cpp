#include "ui/window_forward.h"

#include <QApplication>
#include <QWidget>

void BringWindowForward(QWidget* window, bool restore) {
    if (!window) return;
    if (window->isMinimized()) {
        if (!restore) {
            // Activating it would un-minimise it under most window managers:
            // its task-bar entry asks for attention instead.
            QApplication::alert(window);
            return;
        }
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
