#include "ui/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/hyper_link.h"

CAboutBox::CAboutBox(const AboutBoxContent& content, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About %1").arg(content.programName));
    ApplyDialogStyle(this);

    auto* icon = new QLabel(this);
    icon->setPixmap(content.icon.pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    auto* version = new QLabel(
        QStringLiteral("%1, Version %2").arg(content.programName, content.version), this);
    SetControlId(version, content.versionId);
    auto* link = new CHyperLink(content.vendorSite, this);
    SetControlId(link, content.linkId);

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
