// The record library of the main window: the list of record files, File
// Open, Edit Record and Delete Record.
#include <QFile>
#include <QFileDialog>
#include <QTreeWidget>

#include <utility>

#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/save_record.h"
#include "platform/file_names.h"
#include "platform/folders.h"
#include "ui/message_box.h"

namespace {

const QString kNoRecord =
    QStringLiteral("There is no Record, please click 'Record' to create a Record first.");

RecorderWindow::OpenFileChooser& Chooser() {
    static RecorderWindow::OpenFileChooser chooser;
    return chooser;
}

// A file chooser's filter: the text the chooser shows, then the pattern it
// matches by, which the chooser keeps out of sight.
QString ShownFilter(const QString& text, const QString& pattern) {
    return text + QStringLiteral(" (") + pattern + u')';
}

}  // namespace

int RecorderWindow::RecordCount() const {
    return list_->topLevelItemCount();
}

QString RecorderWindow::RecordName(int row) const {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString RecorderWindow::RecordLocation(int row) const {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? item->text(1) : QString();
}

int RecorderWindow::SelectedRecord() const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        if (list_->topLevelItem(i)->isSelected()) return i;
    }
    return -1;
}

int RecorderWindow::AppendRecordRow(const QString& name, const QString& path) {
    auto* item = new QTreeWidgetItem(list_, {name, path});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return list_->indexOfTopLevelItem(item);
}

void RecorderWindow::SelectRecordRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
    list_->setFocus();
}

void RecorderWindow::ScanRecords() {
    list_->clear();
    for (const QString& path : ListRecordFiles(Folders().recordsFolder)) {
        AppendRecordRow(RecordNameFromPath(path), path);
    }
    if (RecordCount() > 0) SelectRecordRow(0);
}

bool RecorderWindow::ShowRecordInLibrary(const QString& path) {
    for (int i = 0; i < RecordCount(); ++i) {
        if (SameLocation(RecordLocation(i), path)) {
            SelectRecordRow(i);
            return true;
        }
    }
    SelectRecordRow(AppendRecordRow(RecordNameFromPath(path), path));
    return true;
}

RecorderWindow::OpenFileChooser RecorderWindow::SetOpenFileChooser(OpenFileChooser chooser) {
    return std::exchange(Chooser(), std::move(chooser));
}

void RecorderWindow::OpenRecordFile() {
    const QString title = QStringLiteral("Open File");
    // "All Files(*.*)" is every file here, those without a dot in their
    // name too.
    const QString filter =
        ShownFilter(Identity().openFileFilter, u'*' + Identity().recordExtension) +
        QStringLiteral(";;") + ShownFilter(QStringLiteral("All Files(*.*)"), QStringLiteral("*"));
    // The chooser starts where the records are.
    const QString folder = Folders().recordsFolder;
    const QString path = Chooser()
                             ? Chooser()(this, title, filter, folder)
                             : QFileDialog::getOpenFileName(this, title, folder, filter, nullptr,
                                                            QFileDialog::HideNameFilterDetails);
    if (!path.isEmpty()) ShowRecordInLibrary(path);
}

// The two checks Edit Record and Delete Record share; false (after its
// message) when there is nothing to act on.
bool RecorderWindow::CheckLibrarySelection(const QString& noSelectionText) {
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

void RecorderWindow::EditRecord() {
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
        if (SaveRecordOrTell(this, newPath, dlg.description, events)) {
            if (!SameFile(oldPath, newPath)) RemoveFile(oldPath);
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

void RecorderWindow::DeleteRecord() {
    if (!CheckLibrarySelection(QStringLiteral("Please select the Record you want to delete.")))
        return;
    const int row = SelectedRecord();
    const QString path = RecordLocation(row);
    if (ShowMessageBox(this,
                       QStringLiteral("Do you really want to delete the file: '%1'?").arg(path),
                       MbButtons::YesNo, MbIcon::Question) == MbAnswer::Yes) {
        RemoveFile(path);
        delete list_->takeTopLevelItem(row);
        list_->clearSelection();
    }
    list_->setFocus();
}
