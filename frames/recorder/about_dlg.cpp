#include "frames/recorder/about_dlg.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/record/recorder_identity.h"
#include "frames/recorder/vendor_site.h"
#include "platform/version_info.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/hyper_link.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About %1").arg(Identity().programName));
    ApplyDialogStyle(this);

    auto* icon = new QLabel(this);
    // The application's icon, which the main window shows too.
    icon->setPixmap(QGuiApplication::windowIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    auto* version = new QLabel(
        QStringLiteral("%1, Version %2").arg(Identity().programName, ProductVersion().Dotted()),
        this);
    SetControlId(version, kVersionId);
    auto* link = new CHyperLink(VendorSite(), this);
    SetControlId(link, kLinkId);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(version);
    text->addWidget(link);
    text->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addLayout(text, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addWidget(buttons);
    setMinimumWidth(320);
    top->setSizeConstraint(QLayout::SetFixedSize);
    MakeFixedSizeDialog(this);
}
