// The record library of the main window: the list of record files, File
// Open, Edit Record and Delete Record.
#include <QFile>
#include <QFileDialog>
#include <QTreeWidget>

#include <utility>

#include "platform/folders.h"
#include "platform/message_box.h"
#include "recorder/app/corvane_dlg.h"
#include "recorder/app/record_library.h"
#include "recorder/app/save_rec_dlg.h"
#include "recorder/engine/record_file.h"
#include "recorder/engine/recorder_settings.h"

namespace {

const QString kNoRecord =
    QStringLiteral("There is no Record, please click 'Record' to create a Record first.");

CCorvaneDlg::OpenFileChooser& Chooser() {
    static CCorvaneDlg::OpenFileChooser chooser;
    return chooser;
}

}  // namespace

int CCorvaneDlg::RecordCount() const {
    return list_->topLevelItemCount();
}

QString CCorvaneDlg::RecordName(int row) const {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString CCorvaneDlg::RecordLocation(int row) const {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? item->text(1) : QString();
}

int CCorvaneDlg::SelectedRecord() const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        if (list_->topLevelItem(i)->isSelected()) return i;
    }
    return -1;
}

int CCorvaneDlg::AppendRecordRow(const QString& name, const QString& path) {
    auto* item = new QTreeWidgetItem(list_, {name, path});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return list_->indexOfTopLevelItem(item);
}

void CCorvaneDlg::SelectRecordRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
    list_->setFocus();
}

void CCorvaneDlg::ScanRecords() {
    list_->clear();
    for (const QString& path : ListRecordFiles(Folders().recordsFolder)) {
        AppendRecordRow(RecordNameFromPath(path), path);
    }
    if (RecordCount() > 0) SelectRecordRow(0);
}

bool CCorvaneDlg::ShowRecordInLibrary(const QString& path) {
    for (int i = 0; i < RecordCount(); ++i) {
        if (SameLocation(RecordLocation(i), path)) {
            SelectRecordRow(i);
            return true;
        }
    }
    SelectRecordRow(AppendRecordRow(RecordNameFromPath(path), path));
    return true;
}

void CCorvaneDlg::SetOpenFileChooser(OpenFileChooser chooser) {
    Chooser() = std::move(chooser);
}

void CCorvaneDlg::OpenRecordFile() {
    const QString title = QStringLiteral("Open File");
    const QString filter = QStringLiteral("Mouse Keyboard Record File(*.orrk);;All Files(*.*)");
    const QString path = Chooser() ? Chooser()(this, title, filter)
                                   : QFileDialog::getOpenFileName(this, title, QString(), filter);
    if (!path.isEmpty()) ShowRecordInLibrary(path);
}

// The two checks Edit Record and Delete Record share; false (after its
// message) when there is nothing to act on.
bool CCorvaneDlg::CheckLibrarySelection(const QString& noSelectionText) {
    if (RecordCount() == 0) {
        ShowMessageBox(this, kNoRecord, MbButtons::Ok, MbIcon::Information);
        list_->setFocus();
        return false;
    }
    if (SelectedRecord() < 0) {
        ShowMessageBox(this, noSelectionText);
        list_->setFocus();
        return false;
    }
    return true;
}

void CCorvaneDlg::EditRecord() {
    if (!CheckLibrarySelection(QStringLiteral("Please select the Record you want to edit.")))
        return;
    const int row = SelectedRecord();
    const QString oldPath = RecordLocation(row);
    EventList events;
    QString description;
    QString error;
    if (!LoadRecordFile(oldPath, events, description, error)) {
        ShowMessageBox(this, error);
        list_->setFocus();
        return;
    }
    CSaveRecDlg dlg(Folders().recordsFolder, this);
    dlg.renameMode = true;
    dlg.name = RecordName(row);
    dlg.description = description;
    dlg.oldPath = oldPath;
    if (dlg.exec() == QDialog::Accepted) {
        // The new file is written first; the old one goes only once the new
        // one exists and is another file, so a failed write loses nothing.
        const QString newPath = dlg.Path();
        CreateFolderTree(Folders().recordsFolder);
        if (SaveRecordFile(newPath, dlg.description, events, this)) {
            if (!SameFile(oldPath, newPath)) QFile::remove(oldPath);
            // Hotkeys work while the dialog is open, so the list may have
            // changed meanwhile (a recording adds a row): the record's row is
            // found again by its location, and listed anew if it went.
            int at = -1;
            for (int i = 0; i < RecordCount() && at < 0; ++i) {
                if (SameLocation(RecordLocation(i), oldPath)) at = i;
            }
            if (at >= 0) {
                QTreeWidgetItem* item = list_->topLevelItem(at);
                item->setText(0, dlg.name);
                item->setText(1, newPath);
            } else {
                ShowRecordInLibrary(newPath);
            }
        }
    }
    list_->setFocus();
}

void CCorvaneDlg::DeleteRecord() {
    if (!CheckLibrarySelection(QStringLiteral("Please select the Record you want to delete.")))
        return;
    const int row = SelectedRecord();
    const QString path = RecordLocation(row);
    if (ShowMessageBox(this,
                       QStringLiteral("Do you really want to delete the file: '%1'?").arg(path),
                       MbButtons::YesNo, MbIcon::Question) == MbAnswer::Yes) {
        QFile::remove(path);
        delete list_->takeTopLevelItem(row);
        list_->clearSelection();
    }
    list_->setFocus();
}
