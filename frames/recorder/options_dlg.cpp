#include "frames/recorder/options_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_identity.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/hotkey_ctrl.h"
#include "ui/message_box.h"

namespace {

COptionsDlg::FolderChooser& Chooser() {
    static COptionsDlg::FolderChooser chooser;
    return chooser;
}

struct HotkeyRow {
    int id;
    const char* label;
    const HotkeySetting& setting;
};

const HotkeyRow kHotkeyRows[5] = {
    {COptionsDlg::kStartRecordId, "Start Recording:", Identity().startRecord},
    {COptionsDlg::kStopRecordId, "Stop Recording:", Identity().stopRecord},
    {COptionsDlg::kStartRepeatId, "Start Repeating:", Identity().startRepeat},
    {COptionsDlg::kStopRepeatId, "Stop Repeating:", Identity().stopRepeat},
    {COptionsDlg::kPauseRepeatId, "Pause Repeating:", Identity().pauseRepeat},
};

}  // namespace

QString WithoutTrailingSeparators(const QString& folder) {
    qsizetype end = folder.size();
    while (end > 1 && folder[end - 1] == u'/') --end;
    return folder.left(end);
}

COptionsDlg::FolderChooser COptionsDlg::SetFolderChooser(FolderChooser chooser) {
    return std::exchange(Chooser(), std::move(chooser));
}

QString COptionsDlg::ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    if (Chooser()) return Chooser()(parent, title, start);
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

COptionsDlg::COptionsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    ApplyDialogStyle(this);

    folder_ = new QLineEdit(Folders().recordsFolder, this);
    SetControlId(folder_, kFolderId);
    folder_->setMinimumWidth(300);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    SetControlId(browse, kBrowseId);
    browse->setAutoDefault(false);
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, &COptionsDlg::Browse);
    auto* folderBox = new QGroupBox(QStringLiteral("Record Directory"), this);
    auto* folderRow = new QHBoxLayout(folderBox);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);

    QGroupBox* hotkeyBox = nullptr;
    if (EngineIdentity().hotkeysFromSettings) {
        hotkeyBox = new QGroupBox(QStringLiteral("Hotkey Setting"), this);
        auto* grid = new QGridLayout(hotkeyBox);
        for (int i = 0; i < 5; ++i) {
            const HotkeyRow& row = kHotkeyRows[i];
            auto* ctrl = new CHotKeyCtrl(this);
            SetControlId(ctrl, row.id);
            const HotkeyValue hk = ReadHotkey(row.setting);
            ctrl->SetHotKey(hk.vk, hk.mods);
            hotkeys_[i] = ctrl;
            grid->addWidget(new QLabel(QString::fromLatin1(row.label), this), i, 0);
            grid->addWidget(ctrl, i, 1);
        }
        grid->setColumnStretch(1, 1);
    }

    moveNoStop_ =
        new QCheckBox(QStringLiteral("Do not stop repeating if user move mouse by hand"), this);
    SetControlId(moveNoStop_, Identity().moveNoStopBoxId);
    moveNoStop_->setChecked(MoveNoStop());
    noProgWnd_ = new QCheckBox(QStringLiteral("Do not show progress window when repeating"), this);
    SetControlId(noProgWnd_, Identity().noProgWndBoxId);
    noProgWnd_->setChecked(NoProgWnd());
    auto* generalBox = new QGroupBox(QStringLiteral("General"), this);
    auto* general = new QVBoxLayout(generalBox);
    general->addWidget(moveNoStop_);
    general->addWidget(noProgWnd_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsDlg::reject);

    auto* top = new QVBoxLayout(this);
    top->addWidget(folderBox);
    if (hotkeyBox) top->addWidget(hotkeyBox);
    top->addWidget(generalBox);
    top->addWidget(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    MakeFixedSizeDialog(this);
}

void COptionsDlg::Browse() {
    const QString chosen = ChooseFolder(this, QStringLiteral("Select folder"), folder_->text());
    if (!chosen.isEmpty()) folder_->setText(chosen);
}

void COptionsDlg::accept() {
    for (int i = 0; i < 5 && hotkeys_[i]; ++i) {
        const HotkeyRow& row = kHotkeyRows[i];
        unsigned vk = 0;
        unsigned mods = 0;
        hotkeys_[i]->GetHotKey(vk, mods);
        // A cleared control stands for the default.
        if (vk == 0 && mods == 0) {
            vk = row.setting.def.vk;
            mods = row.setting.def.mods;
        }
        WriteHotkey(QLatin1String(row.setting.key), vk, mods);
    }
    QString folder = folder_->text();
    if (Identity().trimFolderSeparators) folder = WithoutTrailingSeparators(folder);
    if (folder.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Please select a directory!"));
        return;
    }
    Folders().recordsFolder = folder;
    WriteFlag(QLatin1String(kSectionOption), QLatin1String(kKeyMoveNoStop),
              moveNoStop_->isChecked());
    WriteFlag(QLatin1String(kSectionOption), QLatin1String(kKeyNoProgWnd), noProgWnd_->isChecked());
    QDialog::accept();
}
