#pragma once

#include <QDialog>

// Offers the vendor's scheduler, Tessary, which starts Orrindel's records at
// set times, with a link to its page.
class CUpgradeDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLinkId = 1025;

    explicit CUpgradeDlg(QWidget* parent = nullptr);
};
