#include "ui/update_dlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <cstdio>

#include "platform/shell_open.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/dialog_units.h"
#include "ui/version_reply.h"

struct CUpdateDlg::Layout {
    const char* programName;
    int templateId;
    int fontPoints;
    int width, height;  // dialog units, as every position below
    int messageId, messageX, messageY;
    int okId, okX, okY;
    int cancelId, cancelX, cancelY;
};

namespace {

constexpr int kMessageW = 198, kMessageH = 22, kButtonW = 50, kButtonH = 14;

// Each program's own dialog; another name takes Orrindel's with its caption.
const CUpdateDlg::Layout kLayouts[] = {
    {"Orrindel", 107, 9, 231, 73, 1001, 17, 11, 1026, 27, 52, 1027, 90, 52},
    {"Corvane", 107, 9, 227, 80, 1001, 14, 13, 1026, 33, 56, 1027, 88, 56},
    {"Fennick", 106, 8, 247, 89, 1016, 24, 19, 1017, 33, 58, 1020, 98, 58},
    {"Sapphel", 106, 8, 247, 89, 1016, 24, 19, 1017, 33, 58, 1020, 98, 58},
};

const CUpdateDlg::Layout& LayoutOf(const QString& programName) {
    for (const CUpdateDlg::Layout& l : kLayouts)
        if (programName == QLatin1String(l.programName)) return l;
    return kLayouts[0];
}

int& TimeoutMs() {
    static int ms = 15000;
    return ms;
}

const char* const kVersionPage = "/Orrindel-checkupdate.html";
const char* const kProductPage = "/Orrindel.html";

}  // namespace

int SetUpdateCheckTimeoutMs(int ms) {
    return std::exchange(TimeoutMs(), ms);
}

int RunUpdateCheck(QWidget* parent, const QString& programName, const QString& comparedExecutable,
                   const QString& vendorSite) {
    CUpdateDlg dlg(programName, comparedExecutable, vendorSite, parent);
    return dlg.exec();
}

CUpdateDlg::CUpdateDlg(const QString& programName, const QString& comparedExecutable,
                       const QString& vendorSite, QWidget* parent)
    : QDialog(parent),
      layout_(LayoutOf(programName)),
      comparedExecutable_(comparedExecutable),
      vendorSite_(vendorSite) {
    setWindowTitle(programName);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFontOfSize(layout_.fontPoints));
    ApplyDialogStyle(this);
    const DialogUnits du(font());
    setFixedSize(du.Size(layout_.width, layout_.height));

    message_ = new QLabel(QStringLiteral("Obtaining the latest version, please wait..."), this);
    SetControlId(message_, layout_.messageId);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setGeometry(du.Rect(layout_.messageX, layout_.messageY, kMessageW, kMessageH));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok_, layout_.okId);
    ok_->setGeometry(du.Rect(layout_.okX, layout_.okY, kButtonW, kButtonH));
    connect(ok_, &QPushButton::clicked, this, &CUpdateDlg::OnOk);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel_, layout_.cancelId);
    cancel_->setGeometry(du.Rect(layout_.cancelX, layout_.cancelY, kButtonW, kButtonH));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    ok_->hide();
    cancel_->show();

    fetch_ = new FetchVersionReply(this);
    connect(fetch_, &FetchVersionReply::Finished, this, &CUpdateDlg::OnReply);
}

CUpdateDlg::~CUpdateDlg() = default;

int CUpdateDlg::TemplateId() const {
    return layout_.templateId;
}

void CUpdateDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (started_) return;
    started_ = true;
    QByteArray agent = QCoreApplication::applicationName().toUtf8();
    if (agent.isEmpty()) agent = windowTitle().toLower().toUtf8();
    fetch_->Start(QUrl(vendorSite_ + QLatin1String(kVersionPage)), TimeoutMs(), agent);
}

void CUpdateDlg::done(int result) {
    // The dialog may go at any moment: a reply arriving later is never shown.
    fetch_->Abandon();
    QDialog::done(result);
}

void CUpdateDlg::OnReply(bool ok) {
    if (!ok && !fetch_->ModuleError().isEmpty()) {
        // A damaged or partial install: said as ours, with the cause on
        // standard error for whoever mends it.
        std::fprintf(stderr, "%s: update check: %s\n",
                     QCoreApplication::applicationName().toLocal8Bit().constData(),
                     fetch_->ModuleError().toLocal8Bit().constData());
        ShowOutcome(UpdateOutcome::Failed,
                    QStringLiteral("The update check cannot run: its network module could not "
                                   "be loaded. Please reinstall the program."));
        return;
    }
    if (!ok) {
        ShowOutcome(UpdateOutcome::Failed,
                    QStringLiteral("Connection timed out! Please check your network connection "
                                   "and try again."));
        return;
    }
    const std::optional<double> published = ReadLeadingNumber(fetch_->Reply());
    if (!published || CondensedVersion(comparedExecutable_) >= *published) {
        ShowOutcome(UpdateOutcome::Latest,
                    QStringLiteral("The current program is the latest version, no update!"));
        return;
    }
    ShowOutcome(UpdateOutcome::Newer,
                QStringLiteral("There is a new version, would you like to check it out now?"));
}

void CUpdateDlg::ShowOutcome(UpdateOutcome outcome, const QString& message) {
    outcome_ = outcome;
    message_->setText(message);
    if (outcome != UpdateOutcome::Newer) {
        cancel_->setText(QStringLiteral("OK"));
        return;
    }
    // No just right of the centre, Yes just left of it, both keeping their size.
    const int half = width() / 2;
    const QRect cancel = cancel_->geometry();
    cancel_->move(half + 10, cancel.y());
    cancel_->setText(QStringLiteral("No"));
    ok_->move(half - cancel.width() - 10, cancel.y());
    ok_->setText(QStringLiteral("Yes"));
    ok_->show();
}

// Yes: the fixed product page, whatever the reply said.
void CUpdateDlg::OnOk() {
    OpenUrl(vendorSite_ + QLatin1String(kProductPage));
    accept();
}
