#include <QApplication>

#include "recorder/app/corvane_dlg.h"

// Start-up until the application object lands: shows the main window.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Orrindel");
    CCorvaneDlg window;
    window.exec();
    return 0;
}
