#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

// What an about box shows: the caption is "About <programName>", beside the
// icon stand "<programName>, Version <version>" and a link to the vendor's
// site; the ids let tests and accessibility tools find the two lines.
struct AboutBoxContent {
    QString programName;
    QString version;
    QString vendorSite;
    QIcon icon;
    int versionId = 0;
    int linkId = 0;
};

// The about box every program shares: icon, version line, link and OK.
class CAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutBox(const AboutBoxContent& content, QWidget* parent = nullptr);
};
