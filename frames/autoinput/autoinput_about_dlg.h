#pragma once

#include "frames/autoinput/autoinput_identity.h"
#include "ui/about_box.h"

// The about box of an auto-input program: caption "About <name>", the
// program icon, "<name>, Version <product version>" (an empty version when
// the executable's cannot be read), a link to the vendor's site, and OK.
class AutoInputAboutDlg : public CAboutBox {
    Q_OBJECT
  public:
    static constexpr int kVersionId = 1011;
    static constexpr int kLinkId = 1010;

    explicit AutoInputAboutDlg(const AutoInputIdentity& identity, QWidget* parent = nullptr);
};
