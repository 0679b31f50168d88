#include "frames/autoinput/autoinput_about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frames/autoinput/autoinput_window.h"
#include "platform/version_info.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/hyper_link.h"

AutoInputAboutDlg::AutoInputAboutDlg(const AutoInputIdentity& identity, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About %1").arg(identity.programName));
    ApplyDialogStyle(this);

    auto* icon = new QLabel(this);
    icon->setPixmap(AutoInputIcon(identity).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* version = new QLabel(
        QStringLiteral("%1, Version %2").arg(identity.programName, ProductVersion().Dotted()),
        this);
    SetControlId(version, kVersionId);
    auto* link = new CHyperLink(AutoInputVendorSite(), this);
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
}
