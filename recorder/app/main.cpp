#include <QApplication>
#include <QDialog>

// Start-up until the application object lands: shows the main window's title.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Orrindel");
    QDialog window;
    window.setWindowTitle("Orrindel");
    window.resize(480, 360);
    window.exec();
    return 0;
}
