#include "ui/window_forward.h"

#include <QWidget>

void BringWindowForward(QWidget* window, bool restore) {
    if (!window) return;
    if (restore && window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
