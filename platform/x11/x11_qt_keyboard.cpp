#include "platform/x11/x11_qt_keyboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

// Xlib last: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

void Trim() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui) return;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    // Every part of the state stays selected (Qt chose all of them) except
    // the pointer's buttons.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                          XkbAllStateComponentsMask & ~XkbPointerButtonMask);
    XFlush(display);
}

}  // namespace

void TrimQtKeyboardStateEvents() {
    // Called from the application's constructor once its platform is up (at
    // once when the application exists already); its round trips wait for
    // the event loop, after the first window has been asked to show.
    qAddPreRoutine([] { QTimer::singleShot(0, &Trim); });
}
