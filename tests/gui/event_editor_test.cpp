#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>

#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "frames/recorder/event_editor_dlg.h"
#include "frames/recorder/event_path_view.h"
#include "frames/recorder/event_table_model.h"
#include "frames/recorder/event_timeline.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "ui/control_ids.h"

namespace {

// Acts on the next modal dialog once its loop runs; one left open fails the
// test and is closed.
void OnNextDialog(std::function<void(QDialog*)> action) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        QPointer<QDialog> shown(dlg);
        action(dlg);
        QTimer::singleShot(TimeoutMs(Timeout::Slow), [shown] {
            if (!shown || !shown->isVisible()) return;
            ADD_FAILURE() << "dialog \"" << shown->windowTitle().toStdString() << "\" left open";
            shown->done(QDialog::Rejected);
        });
    });
    poll->start(10);
}

RecordEvent Ev(uint16_t kind, int x, int y, uint32_t delay) {
    return {kind, int16_t(x), int16_t(y), 0, delay};
}

// Moves and clicks; the last click is followed by moves to the stop hotkey.
EventList Clicks() {
    EventList list;
    for (const RecordEvent& e :
         {Ev(Move, 100, 100, 40), Ev(LeftDown, 100, 100, 60), Ev(LeftUp, 100, 100, 80),
          Ev(Move, 200, 150, 40), Ev(RightDown, 200, 150, 70), Ev(RightUp, 200, 150, 90),
          Ev(Move, 300, 200, 50), Ev(LeftDown, 300, 200, 100), Ev(LeftUp, 300, 200, 120),
          Ev(Move, 400, 250, 30), Ev(Move, 420, 260, 0)})
        list.Append(e);
    return list;
}

// Clicks() with rows 1..3 deleted and every wait halved (trimming the end
// was undone).
EventList Edited() {
    EventList list;
    for (const RecordEvent& e :
         {Ev(Move, 100, 100, 20), Ev(RightDown, 200, 150, 35), Ev(RightUp, 200, 150, 45),
          Ev(Move, 300, 200, 25), Ev(LeftDown, 300, 200, 50), Ev(LeftUp, 300, 200, 60),
          Ev(Move, 400, 250, 15), Ev(Move, 420, 260, 0)})
        list.Append(e);
    return list;
}

std::string Dump(const EventList& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
        out += std::to_string(list[i].kind) + "@" + std::to_string(list[i].x) + "+" +
               std::to_string(list[i].delay) + " ";
    return out;
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels of the selection's colour in a view.
int SelectionPixels(QWidget* view) {
    const QImage image = view->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() >= 240 && c.green() >= 135 && c.green() <= 145 && c.blue() < 15;
        }
    return n;
}

class EventEditorTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Folders().settingsFile = dir_.filePath("conf.ini");
        Folders().recordsFolder = dir_.filePath("Records");
        Folders().programFolder = dir_.filePath("bin");
        ScriptedMessageBoxes::Clear();
        ASSERT_TRUE(QDir().mkpath(Folders().recordsFolder));
        path_ = Folders().recordsFolder + "/Clicks.orrk";
        ASSERT_TRUE(SaveRecordFile(path_, description_, Clicks()));
    }

    // Runs Edit Events of the window on its selected record, acting on the
    // editor while it is open.
    void EditEvents(RecorderWindow& window, std::function<void(CEventEditorDlg*)> action) {
        bool acted = false;
        OnNextDialog([&](QDialog* dlg) {
            auto* editor = qobject_cast<CEventEditorDlg*>(dlg);
            ASSERT_NE(editor, nullptr) << dlg->windowTitle().toStdString();
            acted = true;
            action(editor);
        });
        window.OnCommand(MainCmd::EditEvents);
        EXPECT_TRUE(acted);
    }

    QTemporaryDir dir_;
    QString path_;
    const QString description_ = "Two lines\r\nof description";
};

// Delete three events, halve the waits, trim the end, undo that, save;
// opened again the record shows the edits, byte for byte as the writer
// would write it.
TEST_F(EventEditorTest, EditsSaveAndShowWhenOpenedAgain) {
    RecorderWindow window;
    ASSERT_EQ(window.SelectedRecord(), 0);
    EditEvents(window, [&](CEventEditorDlg* editor) {
        EXPECT_EQ(editor->Model()->Count(), 11);
        EXPECT_TRUE(editor->windowTitle().startsWith("Edit Events - Clicks"));
        editor->SelectRows({{1, 4}});
        EXPECT_GT(SelectionPixels(editor->PathView()), 0);
        editor->DeleteSelected();
        EXPECT_EQ(editor->Model()->Count(), 8);
        editor->SelectRows({{0, 8}});
        editor->ScaleSelectedDelays(0.5);
        editor->TrimEnd();
        EXPECT_EQ(editor->Model()->Count(), 6);
        editor->Undo();
        EXPECT_EQ(Dump(editor->Model()->Events()), Dump(Edited()));
        EXPECT_TRUE(editor->IsModified());
        EXPECT_TRUE(editor->isWindowModified());
        ASSERT_TRUE(editor->Save());
        EXPECT_FALSE(editor->IsModified());
        editor->reject();  // no changes left: closes without asking
    });
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    EXPECT_EQ(Bytes(path_), *BuildRecordFile(description_, Edited()));

    EditEvents(window, [&](CEventEditorDlg* editor) {
        EXPECT_EQ(Dump(editor->Model()->Events()), Dump(Edited()));
        const QAbstractItemModel* shown = editor->Table()->model();
        EXPECT_EQ(shown->rowCount(), 8);
        EXPECT_EQ(shown->index(1, EventTableModel::KindColumn).data().toString(), "RightDown");
        EXPECT_EQ(shown->index(1, EventTableModel::TimeColumn).data().toString(), "0.020");
        EXPECT_EQ(shown->index(2, EventTableModel::DelayColumn).data().toString(), "45");
        EXPECT_TRUE(editor->SelectedRows().empty());
        EXPECT_EQ(SelectionPixels(editor->PathView()), 0);
        editor->reject();
    });
}

// Closing with changes asks; Cancel keeps the editor open, No leaves the
// file as it was, Yes saves.
TEST_F(EventEditorTest, ClosingWithChangesAsks) {
    RecorderWindow window;
    const QByteArray before = Bytes(path_);
    EditEvents(window, [&](CEventEditorDlg* editor) {
        editor->SelectRows({{0, 2}});
        editor->DeleteSelected();
        ScriptedMessageBoxes::Answer(MbAnswer::Cancel);
        editor->reject();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(ScriptedMessageBoxes::LastText(),
                  "The record 'Clicks' has changes. Do you want to save them?");
        ScriptedMessageBoxes::Answer(MbAnswer::No);
        editor->reject();
    });
    EXPECT_EQ(Bytes(path_), before);

    EditEvents(window, [&](CEventEditorDlg* editor) {
        editor->TrimStart();
        ScriptedMessageBoxes::Answer(MbAnswer::Yes);
        editor->close();  // the close box
    });
    EventList saved;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(path_, saved, description, error));
    EXPECT_EQ(saved.Count(), 10);
    EXPECT_EQ(saved[0].kind, LeftDown);
    EXPECT_EQ(description, description_);
}

// Save As names a new record in the records folder, which joins the
// library; the library's context menu offers the editor.
TEST_F(EventEditorTest, SaveAsAndTheLibraryMenu) {
    RecorderWindow window;
    EditEvents(window, [&](CEventEditorDlg* editor) {
        editor->SelectRows({{10, 11}});
        editor->SetSelectedDelays(7);
        OnNextDialog([](QDialog* save) {
            FindControl<QLineEdit>(save, CSaveRecDlg::kNameId)->setText("Copy");
            FindControl<QAbstractButton>(save, 1)->click();
        });
        EXPECT_TRUE(editor->SaveAs());
        EXPECT_TRUE(editor->windowTitle().startsWith("Edit Events - Copy"));
        EXPECT_FALSE(editor->IsModified());
        editor->reject();
    });
    const QString copy = Folders().recordsFolder + "/Copy.orrk";
    EventList expected = Clicks();
    expected[10].delay = 7;
    EXPECT_EQ(Bytes(copy), *BuildRecordFile(description_, expected));
    EXPECT_EQ(Bytes(path_), *BuildRecordFile(description_, Clicks()));
    EXPECT_EQ(window.RecordLocation(window.SelectedRecord()), copy);

    QStringList items;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) items << a->text();
        menu->close();
    });
    poll.start(10);
    QTreeWidget* list = window.RecordList();
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
    EXPECT_EQ(items, QStringList({"Edit Events", "Edit Record", "Repeat", "Delete Record"}));
}

}  // namespace
