#include "ui/window_forward.h"

#include <QApplication>
#include <QWidget>

#include "platform/window_activation.h"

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
    // Asked for by the user's second start: the window manager is told so,
    // and takes it even when another window was used since this program
    // last saw an event. Without such a window manager, Qt's own way.
    if (!ActivateWindowForUser(window->winId())) window->activateWindow();
}
