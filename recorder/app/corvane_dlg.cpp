#include "recorder/app/corvane_dlg.h"

CCorvaneDlg::CCorvaneDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Orrindel");
    resize(480, 360);
}

CCorvaneDlg::~CCorvaneDlg() = default;
