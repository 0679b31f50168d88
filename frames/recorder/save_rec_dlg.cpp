#include "frames/recorder/save_rec_dlg.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/record/description_lines.h"
#include "frames/recorder/options_dlg.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/message_box.h"

namespace {

// What the description field shows of a description past its limits: each
// line cut at the longest the field lays out, the whole cut at its limit.
QString ShownPart(const QString& text) {
    QString shown;
    shown.reserve(CSaveRecDlg::kMaxShownText + 2);
    qsizetype from = 0;
    while (from <= text.size() && shown.size() < CSaveRecDlg::kMaxShownText) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = text.size();
        const qsizetype length = end - from;
        shown += QStringView(text).mid(from, qMin(length, CSaveRecDlg::kMaxShownLine));
        if (length > CSaveRecDlg::kMaxShownLine) shown += QChar(0x2026);
        if (end < text.size()) shown += QLatin1Char('\n');
        from = end + 1;
    }
    if (from < text.size()) shown += QChar(0x2026);
    return shown;
}

bool FitsTheField(const QString& text) {
    if (text.size() > CSaveRecDlg::kMaxShownText) return false;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = text.size();
        if (end - from > CSaveRecDlg::kMaxShownLine) return false;
        from = end + 1;
    }
    return true;
}

}  // namespace

CSaveRecDlg::CSaveRecDlg(const QString& recordsFolder, QWidget* parent)
    : QDialog(parent), folder_(recordsFolder) {
    setWindowTitle(QStringLiteral("Save Record"));
    ApplyDialogStyle(this);

    nameField_ = new QLineEdit(this);
    SetControlId(nameField_, kNameId);
    descriptionField_ = new QPlainTextEdit(this);
    SetControlId(descriptionField_, kDescriptionId);
    descriptionField_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    descriptionField_->setTabChangesFocus(true);
    descriptionField_->setMinimumSize(320, 110);
    auto* cutNote = new QLabel(QStringLiteral("This description is too long to edit here; it is "
                                              "shown in part and kept as it is."),
                               this);
    cutNote->setWordWrap(true);
    cutNote->hide();
    cutNote_ = cutNote;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSaveRecDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSaveRecDlg::reject);

    // The folder row, hidden until a save has failed.
    folderRow_ = new QWidget(this);
    folderField_ = new QLineEdit(folder_, folderRow_);
    SetControlId(folderField_, kFolderId);
    folderField_->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("..."), folderRow_);
    SetControlId(browse, kBrowseId);
    browse->setAutoDefault(false);
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, &CSaveRecDlg::ChooseFolder);
    auto* folderLayout = new QVBoxLayout(folderRow_);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(new QLabel(QStringLiteral("Folder:"), folderRow_));
    auto* folderLine = new QHBoxLayout;
    folderLine->addWidget(folderField_, 1);
    folderLine->addWidget(browse);
    folderLayout->addLayout(folderLine);
    folderRow_->hide();

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("File Name:"), this));
    top->addWidget(nameField_);
    top->addWidget(folderRow_);
    top->addWidget(new QLabel(QStringLiteral("Description:"), this));
    top->addWidget(descriptionField_, 1);
    top->addWidget(cutNote_);
    top->addWidget(buttons);
    // Tab goes down the dialog as it reads, through the folder row when shown.
    setTabOrder(nameField_, folderField_);
    setTabOrder(folderField_, browse);
    setTabOrder(browse, descriptionField_);
    MakeFixedSizeDialog(this);
}

void CSaveRecDlg::OfferFolderChoice() {
    folderField_->setText(folder_);
    folderField_->setToolTip(folder_);
    folderRow_->show();
}

void CSaveRecDlg::ChooseFolder() {
    const QString chosen =
        COptionsDlg::ChooseFolder(this, QStringLiteral("Select folder"), folder_);
    if (chosen.isEmpty()) return;
    folder_ = chosen;
    folderField_->setText(chosen);
    folderField_->setToolTip(chosen);
}

QString CSaveRecDlg::Path() const {
    return RecordPath(folder_, name);
}

int CSaveRecDlg::exec() {
    nameField_->setText(name);
    const QString editing = DescriptionForEditing(description);
    descriptionCut_ = !FitsTheField(editing);
    descriptionField_->setReadOnly(descriptionCut_);
    descriptionField_->setPlainText(descriptionCut_ ? ShownPart(editing) : editing);
    cutNote_->setVisible(descriptionCut_);
    if (renameMode) {
        descriptionField_->selectAll();
        descriptionField_->ensureCursorVisible();
        descriptionField_->setFocus();
    } else {
        nameField_->setFocus();
        nameField_->selectAll();
    }
    return QDialog::exec();
}

void CSaveRecDlg::accept() {
    // Blanks at either end would only make names that look alike differ.
    const QString typed = nameField_->text().trimmed();
    nameField_->setText(typed);
    if (typed.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Please input a Record Name."));
        nameField_->setFocus();
        return;
    }
    // The name becomes a file name in the records folder; a "/" would put
    // the record into another folder (even outside the records folder, with
    // "../"), where the library no longer finds it.
    if (typed.contains(u'/')) {
        ShowMessageBox(this, QStringLiteral("A Record Name can not contain '/'.\nPlease specify "
                                            "a different name."));
        nameField_->setFocus();
        return;
    }
    const QString fileName = typed + Identity().recordExtension;
    if (!FileNameFits(folder_, fileName)) {
        ShowMessageBox(this, QStringLiteral("The Record Name is too long for a file name (at most "
                                            "%1 bytes with '%2').\nPlease specify a shorter name.")
                                 .arg(MaxFileNameBytes(folder_))
                                 .arg(Identity().recordExtension));
        nameField_->setFocus();
        return;
    }
    const QString path = RecordPath(folder_, typed);
    // A dangling link is a name taken too: the save would replace it. The
    // question names what the save will replace: a link's target when the
    // link is followed.
    if (FileOrLinkExists(path)) {
        const QString replaced = QFileInfo(path).isSymLink() ? AtomicWriteTarget(path) : path;
        if (renameMode) {
            // Where the own name is not kept, any existing file is refused,
            // the record's own included.
            if (path != oldPath || !Identity().renameKeepsOwnName) {
                ShowMessageBox(this, QStringLiteral("Can not rename the record to '%1': A record "
                                                    "with the name you specified already "
                                                    "exist.\nPlease specify a different name.")
                                         .arg(typed));
                nameField_->setFocus();
                return;
            }
        } else if (ShowMessageBox(this,
                                  QStringLiteral("Record file '%1' already exists, do you want to "
                                                 "overwrite it?")
                                      .arg(replaced),
                                  MbButtons::YesNo, MbIcon::Question) != MbAnswer::Yes) {
            nameField_->setFocus();
            return;
        }
    }
    name = typed;
    // A description shown cut stays as it came, whole.
    if (!descriptionCut_) description = DescriptionForStoring(descriptionField_->toPlainText());
    QDialog::accept();
}
