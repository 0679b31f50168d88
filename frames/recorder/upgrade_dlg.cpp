#include "frames/recorder/upgrade_dlg.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/shell/program_commands.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/hyper_link.h"

CUpgradeDlg::CUpgradeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Upgrade"));
    ApplyDialogStyle(this);

    auto* title = new QLabel(QStringLiteral("Tessary"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    auto* text = new QLabel(
        QStringLiteral("Let your records repeat on their own: Tessary starts %1 at the times "
                       "you choose - once, every day, every week or when the computer starts - "
                       "and repeats the record you pick with the settings you give it.")
            .arg(Identity().programName),
        this);
    text->setWordWrap(true);
    const QString page = VendorSite(Folders()) + QStringLiteral("/tessary.html");
    auto* link = new CHyperLink(QStringLiteral("Learn more about Tessary"), this);
    SetControlId(link, kLinkId);
    link->SetUrl(page);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    SetControlId(buttons->button(QDialogButtonBox::Close), 2);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QVBoxLayout(this);
    top->addWidget(title);
    top->addWidget(text);
    top->addWidget(link);
    top->addSpacing(8);
    top->addWidget(buttons);
    setFixedWidth(380);
    top->setSizeConstraint(QLayout::SetFixedSize);
    MakeFixedSizeDialog(this);
}
