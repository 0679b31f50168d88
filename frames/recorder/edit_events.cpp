// The main window's way into the event editor: the Edit menu's Edit Events
// and the record library's context menu.
#include <QMenu>
#include <QTreeWidget>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/event_editor_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "platform/folders.h"
#include "ui/message_box.h"

void RecorderWindow::EditEvents() {
    if (!CheckLibrarySelection(QStringLiteral("Please select the Record you want to edit.")))
        return;
    const QString path = RecordLocation(SelectedRecord());
    CEventEditorDlg editor(Folders().recordsFolder, this);
    QString error;
    if (!editor.Open(path, error)) {
        ShowMessageBox(this, error);
        list_->setFocus();
        return;
    }
    // A record saved under a new name joins the library.
    connect(&editor, &CEventEditorDlg::Saved, this,
            [this](const QString& saved) { ShowRecordInLibrary(saved); });
    editor.exec();
    list_->setFocus();
}

void RecorderWindow::SetUpLibraryMenu() {
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, &RecorderWindow::ShowLibraryMenu);
}

void RecorderWindow::ShowLibraryMenu(const QPoint& at) {
    // The row under the pointer is the one the commands act on.
    if (QTreeWidgetItem* item = list_->itemAt(at)) {
        list_->setCurrentItem(item);
        item->setSelected(true);
    }
    if (SelectedRecord() < 0) return;
    QMenu menu(this);
    const struct {
        int id;
        const char* text;
    } items[] = {{MainCmd::EditEvents, "Edit Events"},
                 {MainCmd::EditRecord, "Edit Record"},
                 {MainCmd::Repeat, "Repeat"},
                 {MainCmd::DeleteRecord, "Delete Record"}};
    for (const auto& item : items) {
        menu.addAction(QString::fromLatin1(item.text), this,
                       [this, id = item.id] { OnCommand(id); });
    }
    menu.exec(list_->viewport()->mapToGlobal(at));
}
