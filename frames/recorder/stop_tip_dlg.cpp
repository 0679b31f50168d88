#include "frames/recorder/stop_tip_dlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_identity.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"

namespace {
constexpr QColor kDialogFace{246, 246, 246};
}  // namespace

CStopTipDlg::CStopTipDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Identity().programName);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    auto* text = new QLabel(
        QStringLiteral("%1 detected you are trying to control the mouse, so it stopped the "
                       "Repeating. If this is not what you want, please do not move the mouse by "
                       "your hand when repeating.")
            .arg(Identity().programName),
        this);
    text->setWordWrap(true);
    text->setFixedWidth(340);
    moveNoStop_ =
        new QCheckBox(QStringLiteral("Do not stop repeating if user move mouse by hand"), this);
    SetControlId(moveNoStop_, kMoveNoStopId);
    dontShow_ = new QCheckBox(QStringLiteral("Don't show this message again"), this);
    SetControlId(dontShow_, kDontShowId);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    ok->setMinimumWidth(80);
    connect(ok, &QPushButton::clicked, this, &CStopTipDlg::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(text);
    layout->addSpacing(4);
    layout->addWidget(moveNoStop_);
    layout->addWidget(dontShow_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    MakeFixedSizeDialog(this);

    moveNoStop_->setChecked(MoveNoStop());
}

void CStopTipDlg::accept() {
    WriteFlag(kSectionOption, QStringLiteral("MoveNoStop"), moveNoStop_->isChecked());
    WriteFlag(kSectionOption, QStringLiteral("UserCtrlTip"), !dontShow_->isChecked());
    QDialog::accept();
}

void CStopTipDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kDialogFace);
}
