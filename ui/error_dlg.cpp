#include "ui/error_dlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/control_ids.h"
#include "ui/dialog_units.h"

CErrorDlg::CErrorDlg(const QString& supportAddress, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Error Occurred "));
    // Above every other window, the frozen program's floating windows too.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(DialogFontOfSize(9));
    const DialogUnits du(font());
    setFixedSize(du.Size(243, 137));

    auto* intro = new QLabel(
        QStringLiteral("Sorry, an error occurred. Please send the following error information to "
                       "%1, so we can fix the bug.")
            .arg(supportAddress.isEmpty() ? QLatin1String(kDefaultSupportAddress) : supportAddress),
        this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    intro->setGeometry(du.Rect(7, 7, 229, 21));
    auto* heading = new QLabel(QStringLiteral("Error Information:"), this);
    heading->setGeometry(du.Rect(7, 30, 56, 8));
    heading->adjustSize();

    reportEdit_ = new QPlainTextEdit(this);
    SetControlId(reportEdit_, kReportId);
    reportEdit_->setReadOnly(true);
    reportEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    reportEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reportEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reportEdit_->setTabChangesFocus(true);
    reportEdit_->setGeometry(du.Rect(7, 41, 229, 65));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    ok->setGeometry(du.Rect(94, 113, 54, 17));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(reportEdit_, ok);
}

void CErrorDlg::SetReport(const QString& report) {
    report_ = report;
    QString shown = report;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (shown.endsWith(u'\n')) shown.chop(1);
    reportEdit_->setPlainText(shown);
}

void CErrorDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The report has the focus, all of it selected, ready to be copied.
    reportEdit_->setFocus();
    reportEdit_->selectAll();
}
