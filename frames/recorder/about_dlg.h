#pragma once

#include "ui/about_box.h"

// The about box: the program icon, "Orrindel, Version <product version>"
// (empty version when it cannot be read), a link to the vendor's site, OK.
class CAboutDlg : public CAboutBox {
    Q_OBJECT
  public:
    static constexpr int kVersionId = 1024;
    static constexpr int kLinkId = 1025;

    explicit CAboutDlg(QWidget* parent = nullptr);
};
