#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/about_dlg.h"
#include "frames/recorder/options_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "platform/file_names.h"
#include "platform/profile.h"
#include "platform/shell_open.h"
#include "platform/version_info.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "ui/control_ids.h"
#include "ui/hotkey_ctrl.h"
#include "ui/hyper_link.h"
#include "ui/menu_ex.h"
#include "ui/message_box.h"

namespace {

// The polls of OnNextDialog still waiting for their dialog.
QList<QPointer<QTimer>>& DialogPolls() {
    static QList<QPointer<QTimer>> polls;
    return polls;
}

// Closes every modal dialog still open, innermost first.
void RejectOpenDialogs() {
    for (int i = 0; i < 10; ++i) {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        d->reject();
    }
}

// Acts on the next modal dialog once it is shown (its loop is running), then
// leaves it to the action to close it. A test never hangs on a dialog: one
// the action leaves open fails the test and is closed after a while, and a
// poll whose dialog never came ends with its test (StopDialogPolls) instead
// of acting on a later test's dialog.
void OnNextDialog(std::function<void(QDialog*)> action) {
    auto* poll = new QTimer;
    DialogPolls().append(poll);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        DialogPolls().removeAll(poll);
        poll->stop();
        poll->deleteLater();
        QPointer<QDialog> shown(dlg);
        const QString title = dlg->windowTitle();
        action(dlg);
        QTimer::singleShot(TimeoutMs(Timeout::Slow), [shown, title] {
            if (!shown || !shown->isVisible()) return;
            ADD_FAILURE() << "dialog \"" << title.toStdString() << "\" was left open";
            RejectOpenDialogs();
        });
    });
    poll->start(10);
}

// Fails for every dialog a test waited for in vain, and stops its poll.
void StopDialogPolls() {
    for (const QPointer<QTimer>& poll : DialogPolls()) {
        if (!poll) continue;
        ADD_FAILURE() << "an expected dialog was never shown";
        delete poll.data();
    }
    DialogPolls().clear();
}

void ClickOk(QDialog* dlg) {
    FindControl<QAbstractButton>(dlg, 1)->click();
}
void ClickCancel(QDialog* dlg) {
    FindControl<QAbstractButton>(dlg, 2)->click();
}

EventList TwoEvents() {
    EventList events;
    events.Append(RecordEvent{Move, 10, 20, 0, 5});
    events.Append(RecordEvent{LeftDown, 10, 20, 0, 0});
    return events;
}

// A window over a fresh settings file and records folder of its own.
class MainWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Folders().settingsFile = dir_.filePath("conf.ini");
        Folders().recordsFolder = dir_.filePath("Records");
        Folders().programFolder = dir_.filePath("bin");
        ScriptedMessageBoxes::Clear();
    }
    void TearDown() override { StopDialogPolls(); }

    void MakeRecords(std::initializer_list<const char*> names) {
        QDir().mkpath(Folders().recordsFolder);
        for (const char* n : names) {
            QFile f(QDir(Folders().recordsFolder).filePath(QString::fromUtf8(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ORRK");
        }
    }

    void SetOpt(const char* key, const char* value) {
        ASSERT_TRUE(
            ProfileWriteString(EngineIdentity().repeatSection, key, value, Folders().settingsFile));
    }
    QString Opt(const char* key) {
        return ProfileGetString(EngineIdentity().repeatSection, key, "<none>",
                                Folders().settingsFile);
    }

    template <typename T = QWidget>
    static T* Ctrl(const RecorderWindow& dlg, int id) {
        T* w = FindControl<T>(&dlg, id);
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    static bool Checked(const RecorderWindow& dlg, int id) {
        return Ctrl<QAbstractButton>(dlg, id)->isChecked();
    }
    static QString Text(const RecorderWindow& dlg, int id) {
        return Ctrl<QLineEdit>(dlg, id)->text();
    }

    QTemporaryDir dir_;
};

TEST_F(MainWindowTest, NoSettingsFileShowsTheInitialValues) {
    RecorderWindow dlg;
    dlg.InitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Orrindel");
    auto* list = Ctrl<QTreeWidget>(dlg, MainId::Library);
    // A quarter of the width for the names, the rest for the locations, also
    // when the window is made wider: no empty header section beyond them.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    for (const int wider : {0, 300}) {
        SCOPED_TRACE(wider);
        dlg.resize(dlg.width() + wider, dlg.height());
        QCoreApplication::processEvents();
        const int client = list->viewport()->width();
        EXPECT_GT(client, 400);
        EXPECT_EQ(list->columnWidth(0), int(client * 0.25));
        EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1), client);
    }
    EXPECT_EQ(list->headerItem()->text(0), "Record Name");
    EXPECT_EQ(list->headerItem()->text(1), "Record Location");
    EXPECT_TRUE(Checked(dlg, MainId::ModeOnce));
    EXPECT_FALSE(Checked(dlg, MainId::ModeTimes));
    EXPECT_FALSE(Checked(dlg, MainId::ModeForTime));
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "1");
    EXPECT_EQ(Text(dlg, MainId::DurationAmount), "1");
    auto* unit = Ctrl<QComboBox>(dlg, MainId::DurationUnit);
    ASSERT_EQ(unit->count(), 4);
    EXPECT_EQ(unit->itemText(0), "ms");
    EXPECT_EQ(unit->itemText(3), "hour");
    EXPECT_EQ(unit->currentText(), "minute");
    EXPECT_FALSE(Checked(dlg, MainId::DelayOn));
    EXPECT_EQ(Text(dlg, MainId::DelayHours), "0");
    EXPECT_EQ(Text(dlg, MainId::DelayMinutes), "0");
    EXPECT_EQ(Text(dlg, MainId::DelaySeconds), "0");
    EXPECT_FALSE(Checked(dlg, MainId::RandomDelay));
    auto* speed = Ctrl<QSlider>(dlg, MainId::Speed);
    EXPECT_EQ(speed->minimum(), 0);
    EXPECT_EQ(speed->maximum(), 10);
    EXPECT_EQ(speed->value(), 5);
    EXPECT_TRUE(Checked(dlg, MainId::Optimize));
    EXPECT_FALSE(Checked(dlg, MainId::Shutdown));
    EXPECT_FALSE(Checked(dlg, MainId::NoActivate));
    // Enabling rules: only the controls of the set mode and a ticked delay.
    EXPECT_FALSE(Ctrl(dlg, MainId::RepeatCount)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::DurationAmount)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::DurationUnit)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::DelayHours)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::RandomDelay)->isEnabled());
    Ctrl<QAbstractButton>(dlg, MainId::ModeTimes)->click();
    EXPECT_TRUE(Ctrl(dlg, MainId::RepeatCount)->isEnabled());
    EXPECT_FALSE(Checked(dlg, MainId::ModeOnce));
    Ctrl<QAbstractButton>(dlg, MainId::DelayOn)->click();
    EXPECT_TRUE(Ctrl(dlg, MainId::DelaySeconds)->isEnabled());
    EXPECT_TRUE(Ctrl(dlg, MainId::RandomDelay)->isEnabled());
    // Nothing was shown and nothing written.
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    EXPECT_FALSE(QFile::exists(Folders().settingsFile));
}

// The dialog's colour fills the window, group boxes included.
TEST_F(MainWindowTest, BackgroundIsPaintedInTheDialogColour) {
    RecorderWindow dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, TimeoutMs(Timeout::Slow)));
    const QImage shot = dlg.grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    QGroupBox* delay = nullptr;
    for (QGroupBox* box : dlg.findChildren<QGroupBox*>()) {
        if (box->title() == "Delay time between two repeat") delay = box;
    }
    ASSERT_NE(delay, nullptr);
    const QPoint points[] = {
        QPoint(3, dlg.height() / 2),                                          // dialog edge
        delay->mapTo(&dlg, QPoint(delay->width() - 6, delay->height() / 2)),  // inside the box
    };
    for (const QPoint& p : points) {
        EXPECT_EQ(shot.pixelColor(int(p.x() * scale), int(p.y() * scale)), QColor(246, 246, 246))
            << p.x() << "," << p.y();
    }
}

// Sorted as a file manager sorts: any letter case, numbers by their value.
TEST_F(MainWindowTest, LibraryListsRecordFilesByName) {
    MakeRecords({"charlie.orrk", "a.b.orrk", "Upper.ORRK", "note.txt", "golf.orrk", "take 10.orrk",
                 "take 2.orrk", "Bravo.orrk"});
    QDir().mkpath(QDir(Folders().recordsFolder).filePath("dir.orrk"));
    RecorderWindow dlg;
    QStringList names;
    for (int i = 0; i < dlg.RecordCount(); ++i) names << dlg.RecordName(i);
    EXPECT_EQ(names,
              QStringList({"a.b", "Bravo", "charlie", "golf", "take 2", "take 10", "Upper"}));
    EXPECT_EQ(dlg.SelectedRecord(), 0);
    EXPECT_EQ(dlg.RecordLocation(0), QDir(Folders().recordsFolder).filePath("a.b.orrk"));
}

TEST_F(MainWindowTest, EmptyOrMissingFolderListsNothing) {
    for (bool create : {false, true}) {
        if (create) QDir().mkpath(Folders().recordsFolder);
        RecorderWindow dlg;
        EXPECT_EQ(dlg.RecordCount(), 0);
        ScriptedMessageBoxes::Clear();
        dlg.OnCommand(MainCmd::DeleteRecord);
        ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
        EXPECT_EQ(ScriptedMessageBoxes::LastText(),
                  "There is no Record, please click 'Record' to create a Record first.");
        EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].icon, MbIcon::Information);
    }
}

TEST_F(MainWindowTest, ShowRecordInLibrarySelectsAListedRowOrAddsOne) {
    MakeRecords({"one.orrk", "two.orrk"});
    RecorderWindow dlg;
    const int two = dlg.RecordName(0) == "two" ? 0 : 1;
    EXPECT_TRUE(dlg.ShowRecordInLibrary(dlg.RecordLocation(two)));
    EXPECT_EQ(dlg.RecordCount(), 2);
    EXPECT_EQ(dlg.SelectedRecord(), two);
    // Elsewhere, and a name without a dot keeps its whole name.
    EXPECT_TRUE(dlg.ShowRecordInLibrary("/elsewhere/plain"));
    ASSERT_EQ(dlg.RecordCount(), 3);
    EXPECT_EQ(dlg.RecordName(2), "plain");
    EXPECT_EQ(dlg.SelectedRecord(), 2);
    // Locations differing in letter case are different files here.
    EXPECT_TRUE(dlg.ShowRecordInLibrary(dlg.RecordLocation(two).toUpper()));
    EXPECT_EQ(dlg.RecordCount(), 4);
}

TEST_F(MainWindowTest, DeleteRecordAsksAndRemovesFileAndRow) {
    MakeRecords({"gone.orrk"});
    RecorderWindow dlg;
    const QString path = dlg.RecordLocation(0);
    ScriptedMessageBoxes::Answer(MbAnswer::No);
    dlg.OnCommand(MainCmd::DeleteRecord);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              QString("Do you really want to delete the file: '%1'?").arg(path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(dlg.RecordCount(), 1);
    ScriptedMessageBoxes::Answer(MbAnswer::Yes);
    dlg.OnCommand(MainCmd::DeleteRecord);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(dlg.RecordCount(), 0);
    // With other rows left, none is selected afterwards.
    dlg.ShowRecordInLibrary("/x/one.orrk");
    dlg.ShowRecordInLibrary("/x/two.orrk");
    ScriptedMessageBoxes::Answer(MbAnswer::Yes);
    dlg.OnCommand(MainCmd::DeleteRecord);
    EXPECT_EQ(dlg.RecordCount(), 1);
    EXPECT_EQ(dlg.SelectedRecord(), -1);
    delete dlg.RecordList()->takeTopLevelItem(0);
    // A row whose file is already gone goes without a message.
    dlg.ShowRecordInLibrary(path);
    dlg.ShowRecordInLibrary(path + "2");
    dlg.RecordList()->clearSelection();
    ScriptedMessageBoxes::Clear();
    dlg.OnCommand(MainCmd::DeleteRecord);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Please select the Record you want to delete.");
}

TEST_F(MainWindowTest, RepeatOptionsLoadWithTheirRules) {
    SetOpt("RepeatTimes", "0");
    SetOpt("RepeatTime", "abc");
    SetOpt("RepeatType", "once");
    SetOpt("RepeatTimeType", "3");
    SetOpt("DelaySec", " 7x");
    SetOpt("Speed", "42");
    SetOpt("OptimizeSpeed", "0");
    RecorderWindow dlg;
    Ctrl<QLineEdit>(dlg, MainId::DurationAmount)->setText("12");
    dlg.InitDialog();
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "1");
    EXPECT_EQ(Text(dlg, MainId::DurationAmount), "12");
    EXPECT_FALSE(Checked(dlg, MainId::ModeOnce));
    EXPECT_FALSE(Checked(dlg, MainId::ModeTimes));
    EXPECT_FALSE(Checked(dlg, MainId::ModeForTime));
    EXPECT_EQ(Ctrl<QComboBox>(dlg, MainId::DurationUnit)->currentText(), "hour");
    EXPECT_EQ(Text(dlg, MainId::DelaySeconds), "7");
    EXPECT_EQ(Ctrl<QSlider>(dlg, MainId::Speed)->value(), 10);
    EXPECT_FALSE(Checked(dlg, MainId::Optimize));
    // No mode set: the run counts it as once.
    EXPECT_EQ(dlg.GetRepeatSettings().mode, RepeatMode::Once);
    // A click sets one mode again, and clears the others.
    Ctrl<QAbstractButton>(dlg, MainId::ModeForTime)->click();
    Ctrl<QAbstractButton>(dlg, MainId::ModeTimes)->click();
    EXPECT_TRUE(Checked(dlg, MainId::ModeTimes));
    EXPECT_FALSE(Checked(dlg, MainId::ModeForTime));
    EXPECT_FALSE(Checked(dlg, MainId::ModeOnce));
    EXPECT_TRUE(Ctrl(dlg, MainId::RepeatCount)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::DurationUnit)->isEnabled());
    // The count field, too, keeps its text when the stored value is no number.
    SetOpt("RepeatTimes", "abc");
    Ctrl<QLineEdit>(dlg, MainId::RepeatCount)->setText("33");
    dlg.LoadRepeatOptions();
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "33");
}

// Saving the repeat options replaces the settings file once, with every
// option in it: a crash in between can leave no mix of old and new.
TEST_F(MainWindowTest, RepeatOptionsSaveInOneReplacement) {
    MakeRecords({"r.orrk"});
    RecorderWindow dlg;
    dlg.InitDialog();
    SetOpt("Speed", "3");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir_.path()).constData(), IN_MOVED_TO), 0);
    Ctrl<QSlider>(dlg, MainId::Speed)->setValue(7);
    dlg.SaveRepeatOptions();
    int replacements = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n;
             p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            ++replacements;
    }
    close(watch);
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(Opt("Speed"), "7");
    EXPECT_EQ(Opt("RepeatType"), "Once");
    EXPECT_EQ(Opt("OptimizeSpeed"), "1");
}

TEST_F(MainWindowTest, RepeatOptionsSaveFromTheControls) {
    MakeRecords({"r.orrk"});
    RecorderWindow dlg;
    dlg.InitDialog();
    Ctrl<QAbstractButton>(dlg, MainId::ModeForTime)->click();
    Ctrl<QLineEdit>(dlg, MainId::RepeatCount)->setText("");
    Ctrl<QLineEdit>(dlg, MainId::DurationAmount)->setText("0");
    Ctrl<QLineEdit>(dlg, MainId::DelayMinutes)->setText("");
    Ctrl<QAbstractButton>(dlg, MainId::Shutdown)->click();
    Ctrl<QSlider>(dlg, MainId::Speed)->setValue(8);
    dlg.SaveRepeatOptions();
    EXPECT_EQ(Opt("RepeatType"), "Time");
    EXPECT_EQ(Opt("RepeatTimes"), "1");
    EXPECT_EQ(Opt("RepeatTime"), "1");
    EXPECT_EQ(Opt("RepeatTimeType"), "2");
    EXPECT_EQ(Opt("Shutdown"), "1");
    EXPECT_EQ(Opt("NoAct"), "0");
    EXPECT_EQ(Opt("DelayMin"), "0");
    EXPECT_EQ(Opt("Speed"), "8");
    EXPECT_EQ(Opt("Record"), dlg.RecordLocation(0));
    EXPECT_EQ(Opt("OptimizeSpeed"), "1");
    // Without a selection the saved record stays as it was.
    SetOpt("Record", "/kept.orrk");
    dlg.RecordList()->clearSelection();
    dlg.SaveRepeatOptions();
    EXPECT_EQ(Opt("Record"), "/kept.orrk");
    const RepeatSettings s = dlg.GetRepeatSettings();
    EXPECT_EQ(s.mode, RepeatMode::ForTime);
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.duration, 0u);
    EXPECT_EQ(s.speed, 8);
    EXPECT_TRUE(s.shutdown);
}

}  // namespace

namespace {

class EditRecordTest : public MainWindowTest {
  protected:
    // A real record file with a description.
    QString Save(const QString& folder, const QString& name, const QString& description) {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name + ".orrk");
        EXPECT_TRUE(SaveRecordFile(path, description, TwoEvents()));
        return path;
    }
    static QString Description(const QString& path) {
        EventList events;
        QString description;
        QString error;
        EXPECT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
        EXPECT_EQ(events.Count(), 2);
        return description;
    }
    // Edit Record on the given row, typing name and description into the
    // save dialog and confirming; after a refusal, cancels.
    void Edit(RecorderWindow& dlg, int row, const QString& name, const QString& description) {
        dlg.RecordList()->clearSelection();
        dlg.RecordList()->topLevelItem(row)->setSelected(true);
        OnNextDialog([=](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Save Record");
            FindControl<QLineEdit>(d, CSaveRecDlg::kNameId)->setText(name);
            FindControl<QPlainTextEdit>(d, CSaveRecDlg::kDescriptionId)->setPlainText(description);
            ClickOk(d);
            if (d->isVisible()) ClickCancel(d);
        });
        dlg.OnCommand(MainCmd::EditRecord);
    }
};

TEST_F(EditRecordTest, RenameToItsOwnNameRewritesTheDescription) {
    const QString path = Save(Folders().recordsFolder, "mine", "old words");
    RecorderWindow dlg;
    ASSERT_EQ(dlg.RecordCount(), 1);
    Edit(dlg, 0, "mine", "new words");
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    EXPECT_EQ(Description(path), "new words");
    EXPECT_EQ(dlg.RecordLocation(0), path);
    EXPECT_EQ(dlg.RecordName(0), "mine");
}

// A description longer than the field lays out (one line of 10 million
// characters, or many lines past the whole limit) is shown cut and
// read-only, with a note; renaming the record keeps it whole in the file.
TEST_F(EditRecordTest, ALongDescriptionIsShownCutAndKeptWhole) {
    QString lines;
    while (lines.size() <= CSaveRecDlg::kMaxShownText) lines += QString(99, 'l') + "\n";
    const QString cases[] = {QString(10'000'000, 'x'), lines};
    for (const QString& description : cases) {
        const QString path = Save(Folders().recordsFolder, "long", description);
        RecorderWindow dlg;
        ASSERT_EQ(dlg.RecordCount(), 1);
        dlg.RecordList()->topLevelItem(0)->setSelected(true);
        bool shown = false;
        OnNextDialog([&](QDialog* d) {
            auto* field = FindControl<QPlainTextEdit>(d, CSaveRecDlg::kDescriptionId);
            EXPECT_TRUE(field->isReadOnly());
            EXPECT_LE(field->document()->characterCount(), CSaveRecDlg::kMaxShownText + 3);
            EXPECT_TRUE(field->toPlainText().startsWith(description.left(100)));
            shown = true;
            FindControl<QLineEdit>(d, CSaveRecDlg::kNameId)->setText("renamed");
            ClickOk(d);
        });
        dlg.OnCommand(MainCmd::EditRecord);
        EXPECT_TRUE(shown);
        const QString renamed = QDir(Folders().recordsFolder).filePath("renamed.orrk");
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(Description(renamed) == description) << "the description was not kept whole";
        QFile::remove(renamed);
    }
    // One within the limits stays editable.
    const QString path =
        Save(Folders().recordsFolder, "short", QString(CSaveRecDlg::kMaxShownLine, 's'));
    RecorderWindow dlg;
    dlg.RecordList()->topLevelItem(0)->setSelected(true);
    OnNextDialog([&](QDialog* d) {
        EXPECT_FALSE(FindControl<QPlainTextEdit>(d, CSaveRecDlg::kDescriptionId)->isReadOnly());
        ClickCancel(d);
    });
    dlg.OnCommand(MainCmd::EditRecord);
}

// A record whose file name is not UTF-8 (Latin-1 "caf\xe9") is listed,
// opened and renamed; the new file keeps the bytes of the name as typed.
TEST_F(EditRecordTest, ANameThatIsNotUtf8IsListedAndRenamed) {
    QDir().mkpath(Folders().recordsFolder);
    const QByteArray folder = EncodeFileName(Folders().recordsFolder);
    {
        const QString path = DecodeFileName(folder + "/caf\xe9.orrk");
        ASSERT_TRUE(SaveRecordFile(path, "latin", TwoEvents()));
    }
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(folder))) << "no records folder";
    RecorderWindow dlg;
    ASSERT_EQ(dlg.RecordCount(), 1);
    EXPECT_EQ(EncodeFileName(dlg.RecordName(0)), "caf\xe9");
    EXPECT_EQ(EncodeFileName(dlg.RecordLocation(0)), folder + "/caf\xe9.orrk");
    Edit(dlg, 0, dlg.RecordName(0) + " 2", "renamed");
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty())
        << ScriptedMessageBoxes::LastText().toStdString();
    EXPECT_EQ(Description(DecodeFileName(folder + "/caf\xe9 2.orrk")), "renamed");
    EXPECT_EQ(::access((folder + "/caf\xe9.orrk").constData(), F_OK), -1);
    EXPECT_EQ(EncodeFileName(dlg.RecordLocation(0)), folder + "/caf\xe9 2.orrk");
    ::unlink((folder + "/caf\xe9 2.orrk").constData());  // Qt's clean-up does not see the name
}

// The bytes of a record file with this description and no events, laid
// out by hand (not by the writer under test): "ORRK", version 2, the header
// text chunk, the description chunk, an empty event chunk, the end chunk.
QByteArray HandWrittenRecord(const QString& description) {
    QByteArray text(reinterpret_cast<const char*>(description.utf16()), description.size() * 2);
    text.append(2, '\0');
    const auto u32 = [](QByteArray& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray chunks;
    u32(chunks, 120);
    u32(chunks, 4);
    chunks.append(112, '\0');
    u32(chunks, uint32_t(text.size() + 8));
    u32(chunks, 4);
    chunks.append(text);
    u32(chunks, 8);
    u32(chunks, 3);
    u32(chunks, 8);
    u32(chunks, 1);
    QByteArray file("ORRK");
    u32(file, 2);
    u32(file, uint32_t(20 + chunks.size()));
    u32(file, 4096);
    u32(file, 4);
    return file + chunks;
}

// Line breaks typed into the description are stored as CR LF pairs (as a
// Windows copy reads them), and a description stored with CR LF, or with LF
// alone by an earlier version, shows its lines in the field.
TEST_F(EditRecordTest, LineBreaksAreStoredAsCrLfAndShownAsLines) {
    const QString path = Save(Folders().recordsFolder, "lines", "old");
    RecorderWindow dlg;
    Edit(dlg, 0, "lines", "first line\nsecond line");
    const QString stored = QStringLiteral("first line\r\nsecond line");
    EXPECT_EQ(Description(path).toStdString(), stored.toStdString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray want(reinterpret_cast<const char*>(stored.utf16()), stored.size() * 2);
    EXPECT_EQ(bytes.mid(148, want.size()).toHex(' ').toStdString(), want.toHex(' ').toStdString());

    for (const QString& description : {QStringLiteral("one\r\ntwo"), QStringLiteral("one\ntwo")}) {
        SCOPED_TRACE(description.toStdString());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(HandWrittenRecord(description));
        out.close();
        QString shown;
        int lines = 0;
        OnNextDialog([&](QDialog* d) {
            auto* field = FindControl<QPlainTextEdit>(d, CSaveRecDlg::kDescriptionId);
            shown = field->toPlainText();
            lines = field->document()->blockCount();
            ClickCancel(d);
        });
        dlg.OnCommand(MainCmd::EditRecord);
        EXPECT_EQ(shown.toStdString(), "one\ntwo");
        EXPECT_EQ(lines, 2);
    }
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

TEST_F(EditRecordTest, OwnNameIsFreeWhateverTheFolderEndsIn) {
    Folders().recordsFolder += "/";
    const QString path = Save(Folders().recordsFolder, "slash", "before");
    RecorderWindow dlg;
    Edit(dlg, 0, "slash", "after");
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty())
        << ScriptedMessageBoxes::LastText().toStdString();
    EXPECT_EQ(Description(path), "after");
}

TEST_F(EditRecordTest, RenameMovesTheRecordIntoTheRecordsFolder) {
    const QString outside = Save(dir_.filePath("elsewhere"), "far", "d");
    RecorderWindow dlg;
    dlg.ShowRecordInLibrary(outside);
    Edit(dlg, 0, "near", "d2");
    const QString moved = QDir(Folders().recordsFolder).filePath("near.orrk");
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(Description(moved), "d2");
    EXPECT_EQ(dlg.RecordName(0), "near");
    EXPECT_EQ(dlg.RecordLocation(0), moved);
}

TEST_F(EditRecordTest, RenameOntoAnotherRecordIsRefused) {
    const QString a = Save(Folders().recordsFolder, "a", "da");
    const QString b = Save(Folders().recordsFolder, "b", "db");
    RecorderWindow dlg;
    const int rowA = dlg.RecordName(0) == "a" ? 0 : 1;
    Edit(dlg, rowA, "b", "changed");
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              "Can not rename the record to 'b': A record with the name you specified "
              "already exist.\nPlease specify a different name.");
    EXPECT_EQ(Description(a), "da");
    EXPECT_EQ(Description(b), "db");
    EXPECT_EQ(dlg.RecordLocation(rowA), a);

    // Names differing only in letter case are other files here: "A" is free.
    ScriptedMessageBoxes::Clear();
    Edit(dlg, rowA, "A", "upper");
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    const QString upper = QDir(Folders().recordsFolder).filePath("A.orrk");
    EXPECT_EQ(Description(upper), "upper");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(dlg.RecordLocation(rowA), upper);
}

// A name is a file name in the records folder: one with a "/" is refused, so
// no record is written elsewhere (or outside the folder) and lost to the
// library.
TEST_F(EditRecordTest, NameWithASlashIsRefused) {
    const QString path = Save(Folders().recordsFolder, "kept", "words");
    RecorderWindow dlg;
    for (const char* name : {"../escaped", "sub/inner", "/"}) {
        SCOPED_TRACE(name);
        ScriptedMessageBoxes::Clear();
        Edit(dlg, 0, name, "changed");
        ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
        EXPECT_EQ(ScriptedMessageBoxes::LastText(),
                  "A Record Name can not contain '/'.\nPlease specify a different name.");
        EXPECT_EQ(Description(path), "words");
        EXPECT_EQ(dlg.RecordLocation(0), path);
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath("escaped.orrk")));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"Records"}));
    EXPECT_EQ(QDir(Folders().recordsFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"kept.orrk"}));
    // A new record's name is held to the same rule.
    CSaveRecDlg save(Folders().recordsFolder);
    save.name = "../new";
    OnNextDialog([](QDialog* d) {
        ClickOk(d);
        EXPECT_TRUE(d->isVisible());
        ClickCancel(d);
    });
    ScriptedMessageBoxes::Clear();
    EXPECT_EQ(save.exec(), QDialog::Rejected);
    EXPECT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
}

// A name held by a link counts as taken, a dangling one too, and the
// question names what the save would replace: the target of a link that is
// followed.
TEST_F(EditRecordTest, ANameHeldByALinkAsksAndNamesWhatIsReplaced) {
    const QString folder = Folders().recordsFolder;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = dir_.filePath("elsewhere.orrk");
    struct {
        const char* name;
        bool targetExists;
    } cases[] = {{"linked", true}, {"dangling", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        if (c.targetExists) Save(dir_.path(), "elsewhere", "d");
        const QString link = QDir(folder).filePath(QString(c.name) + ".orrk");
        ASSERT_TRUE(QFile::link(target, link));
        CSaveRecDlg save(folder);
        save.name = c.name;
        ScriptedMessageBoxes::Clear();
        ScriptedMessageBoxes::Answer(MbAnswer::No);
        OnNextDialog([](QDialog* d) {
            ClickOk(d);
            ClickCancel(d);
        });
        EXPECT_EQ(save.exec(), QDialog::Rejected);
        ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
        EXPECT_EQ(
            ScriptedMessageBoxes::LastText(),
            QString("Record file '%1' already exists, do you want to overwrite it?").arg(target));
    }
}

// Hotkeys reach the window while the save dialog is open; a recording
// started so adds a row, and the list may even be refilled meanwhile.
TEST_F(EditRecordTest, RenameFindsItsRowAgainAfterTheListChanged) {
    const QString path = Save(Folders().recordsFolder, "mine", "d");
    RecorderWindow dlg;
    dlg.RecordList()->topLevelItem(0)->setSelected(true);
    auto confirmAs = [&](const QString& name, const std::function<void()>& meanwhile) {
        OnNextDialog([=](QDialog* d) {
            meanwhile();
            FindControl<QLineEdit>(d, CSaveRecDlg::kNameId)->setText(name);
            ClickOk(d);
            if (d->isVisible()) ClickCancel(d);
        });
        dlg.OnCommand(MainCmd::EditRecord);
    };
    // A row put before it: the renamed row is still the record's.
    confirmAs("renamed", [&] {
        dlg.RecordList()->insertTopLevelItem(0, new QTreeWidgetItem({"new", "/x/new.orrk"}));
    });
    const QString renamed = QDir(Folders().recordsFolder).filePath("renamed.orrk");
    ASSERT_EQ(dlg.RecordCount(), 2);
    EXPECT_EQ(dlg.RecordLocation(0), "/x/new.orrk");
    EXPECT_EQ(dlg.RecordName(1), "renamed");
    EXPECT_EQ(dlg.RecordLocation(1), renamed);
    // The list emptied: the record is listed again under its new name.
    dlg.RecordList()->clearSelection();
    dlg.RecordList()->topLevelItem(1)->setSelected(true);
    confirmAs("again", [&] { dlg.RecordList()->clear(); });
    const QString again = QDir(Folders().recordsFolder).filePath("again.orrk");
    ASSERT_EQ(dlg.RecordCount(), 1);
    EXPECT_EQ(dlg.RecordLocation(0), again);
    EXPECT_EQ(dlg.SelectedRecord(), 0);
    EXPECT_EQ(Description(again), "d");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(renamed));
}

TEST_F(EditRecordTest, FailedWriteKeepsTheRecordAndItsRow) {
    const QString outside = Save(dir_.filePath("elsewhere"), "keep", "kept");
    // A records folder that is a plain file: nothing can be written below it.
    QFile blocker(dir_.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Folders().recordsFolder = blocker.fileName();
    RecorderWindow dlg;
    dlg.ShowRecordInLibrary(outside);
    Edit(dlg, 0, "renamed", "lost?");
    ASSERT_FALSE(ScriptedMessageBoxes::Shown().isEmpty());  // the writer's own message
    EXPECT_EQ(Description(outside), "kept");
    ASSERT_EQ(dlg.RecordCount(), 1);
    EXPECT_EQ(dlg.RecordName(0), "keep");
    EXPECT_EQ(dlg.RecordLocation(0), outside);
}

TEST_F(EditRecordTest, NothingToEditSaysSo) {
    RecorderWindow dlg;
    dlg.OnCommand(MainCmd::EditRecord);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              "There is no Record, please click 'Record' to create a Record first.");
    Save(Folders().recordsFolder, "x", "");
    dlg.ScanRecords();
    dlg.RecordList()->clearSelection();
    dlg.OnCommand(MainCmd::EditRecord);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Please select the Record you want to edit.");
    // A record that cannot be loaded shows the reader's message and stays listed.
    const QString gone = dir_.filePath("gone.orrk");
    dlg.ShowRecordInLibrary(gone);
    ScriptedMessageBoxes::Clear();
    dlg.OnCommand(MainCmd::EditRecord);
    EventList events;
    QString description, error;
    ASSERT_FALSE(LoadRecordFile(gone, events, description, error));
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), error);
    EXPECT_EQ(dlg.RecordLocation(dlg.SelectedRecord()), gone);
}

TEST_F(MainWindowTest, OpenOfAListedFileSelectsItsRow) {
    MakeRecords({"one.orrk", "two.orrk"});
    RecorderWindow dlg;
    const int two = dlg.RecordName(0) == "two" ? 0 : 1;
    dlg.RecordList()->clearSelection();
    QStringList asked;
    QString chosen = dlg.RecordLocation(two);
    const ScopedOverride chooser(
        &RecorderWindow::SetOpenFileChooser,
        [&](QWidget* parent, const QString& title, const QString& filter, const QString& folder) {
            EXPECT_EQ(parent, &dlg);
            asked << title << filter << folder;
            return chosen;
        });
    dlg.OnCommand(MainCmd::Open);
    // The chooser starts in the records folder.
    EXPECT_EQ(asked, QStringList({"Open File",
                                  "Mouse Keyboard Record File(*.orrk) (*.orrk);;All Files(*.*) (*)",
                                  Folders().recordsFolder}));
    EXPECT_EQ(dlg.RecordCount(), 2);
    EXPECT_EQ(dlg.SelectedRecord(), two);
    // A file from elsewhere is added and selected; cancelling adds nothing.
    chosen = dir_.filePath("far.away.orrk");
    dlg.OnCommand(MainCmd::Open);
    ASSERT_EQ(dlg.RecordCount(), 3);
    EXPECT_EQ(dlg.SelectedRecord(), 2);
    EXPECT_EQ(dlg.RecordName(2), "far.away");
    chosen.clear();
    dlg.OnCommand(MainCmd::Open);
    EXPECT_EQ(dlg.RecordCount(), 3);
    EXPECT_EQ(dlg.SelectedRecord(), 2);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

// The real chooser shows the filters' texts as they stand, and "All
// Files(*.*)" matches every name, those without a dot too.
TEST_F(MainWindowTest, AllFilesInTheChooserMatchesEveryName) {
    RecorderWindow dlg;
    QStringList shown, recordPatterns, allPatterns;
    OnNextDialog([&](QDialog* d) {
        auto* chooser = qobject_cast<QFileDialog*>(d);
        auto* types = d->findChild<QComboBox*>("fileTypeCombo");
        auto* model = d->findChild<QFileSystemModel*>();
        if (chooser && types && model) {
            for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
            recordPatterns = model->nameFilters();
            chooser->selectNameFilter(chooser->nameFilters().last());
            allPatterns = model->nameFilters();
        }
        d->reject();
    });
    dlg.OnCommand(MainCmd::Open);
    EXPECT_EQ(shown, QStringList({"Mouse Keyboard Record File(*.orrk)", "All Files(*.*)"}));
    EXPECT_EQ(recordPatterns, QStringList({"*.orrk"}));
    EXPECT_EQ(allPatterns, QStringList({"*"}));
    EXPECT_EQ(dlg.RecordCount(), 0);
}

class OptionsTest : public MainWindowTest {
  protected:
    QString Hotkey(const char* key) {
        return ProfileGetString(kSectionOption, key, "<none>", Folders().settingsFile);
    }
};

TEST_F(OptionsTest, ClearedHotkeyStoresItsDefault) {
    struct Case {
        int id;
        const char* key;
        const char* stored;
    };
    for (const Case& c : {Case{COptionsDlg::kStartRecordId, "HK_StartRecord", "70,4"},
                          Case{COptionsDlg::kPauseRepeatId, "HK_PauseRepeat", "50,2"}}) {
        SCOPED_TRACE(c.key);
        WriteSetting(kSectionOption, c.key, "7A,3");
        COptionsDlg dlg;
        auto* ctrl = FindControl<CHotKeyCtrl>(&dlg, c.id);
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->GetHotKey(), 0x37Au);  // F11 with Shift and Ctrl, as stored
        ctrl->SetHotKey(0, 0);
        ClickOk(&dlg);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(Hotkey(c.key), c.stored);
    }
    // The others are written as they stand.
    EXPECT_EQ(Hotkey("HK_StopRecord"), "71,1");
    EXPECT_EQ(Hotkey("HK_StopRepeat"), "71,4");
    EXPECT_EQ(Hotkey("HK_StartRepeat"), "72,4");
    EXPECT_EQ(Hotkey("MoveNoStop"), "0");
}

TEST_F(OptionsTest, EmptyFolderIsRefusedAfterTheHotkeysWereWritten) {
    COptionsDlg dlg;
    FindControl<CHotKeyCtrl>(&dlg, COptionsDlg::kStartRepeatId)->SetHotKey(0x70, 4);
    FindControl<QLineEdit>(&dlg, COptionsDlg::kFolderId)->clear();
    dlg.show();
    ClickOk(&dlg);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Please select a directory!");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Hotkey("HK_StartRepeat"), "70,4");
    EXPECT_EQ(Hotkey("MoveNoStop"), "<none>");
    EXPECT_EQ(Folders().recordsFolder, dir_.filePath("Records"));
}

TEST_F(OptionsTest, ChosenFolderThenCancelChangesNothing) {
    MakeRecords({"here.orrk"});
    const QString other = dir_.filePath("Other");
    QDir().mkpath(other);
    QFile(QDir(other).filePath("there.orrk")).open(QIODevice::WriteOnly);
    const ScopedOverride chooser(&COptionsDlg::SetFolderChooser,
                                 [&](QWidget*, const QString& title, const QString&) {
                                     EXPECT_EQ(title, "Select folder");
                                     return other;
                                 });
    RecorderWindow dlg;
    dlg.InitDialog();
    OnNextDialog([&](QDialog* d) {
        FindControl<QAbstractButton>(d, COptionsDlg::kBrowseId)->click();
        EXPECT_EQ(FindControl<QLineEdit>(d, COptionsDlg::kFolderId)->text(), other);
        ClickCancel(d);
    });
    dlg.OnCommand(MainCmd::Options);
    EXPECT_EQ(Folders().recordsFolder, dir_.filePath("Records"));
    ASSERT_EQ(dlg.RecordCount(), 1);
    EXPECT_EQ(dlg.RecordName(0), "here");
    EXPECT_EQ(ProfileGetString(kSectionOption, "RecordDirectory", "<none>", Folders().settingsFile),
              "<none>");
    EXPECT_FALSE(dlg.OptionsOpen());
}

TEST_F(OptionsTest, ConfirmedOptionsRestoreTheSavedSettingsAndRecord) {
    MakeRecords({"first.orrk", "second.orrk", "third.orrk"});
    RecorderWindow dlg;
    dlg.InitDialog();
    // Save a state with the last row selected ...
    const int last = dlg.RecordCount() - 1;
    const QString saved = dlg.RecordLocation(last);
    dlg.RecordList()->clearSelection();
    dlg.RecordList()->topLevelItem(last)->setSelected(true);
    Ctrl<QAbstractButton>(dlg, MainId::ModeTimes)->click();
    Ctrl<QLineEdit>(dlg, MainId::RepeatCount)->setText("7");
    dlg.SaveRepeatOptions();
    // ... change it without saving ...
    Ctrl<QAbstractButton>(dlg, MainId::ModeOnce)->click();
    Ctrl<QLineEdit>(dlg, MainId::RepeatCount)->setText("99");
    Ctrl<QSlider>(dlg, MainId::Speed)->setValue(1);
    // ... and confirm the options dialog.
    OnNextDialog([&](QDialog* d) {
        EXPECT_TRUE(dlg.OptionsOpen());
        ClickOk(d);
    });
    dlg.OnCommand(MainCmd::Options);
    EXPECT_FALSE(dlg.OptionsOpen());
    EXPECT_TRUE(Checked(dlg, MainId::ModeTimes));
    EXPECT_FALSE(Checked(dlg, MainId::ModeOnce));
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "7");
    EXPECT_TRUE(Ctrl(dlg, MainId::RepeatCount)->isEnabled());
    EXPECT_EQ(Ctrl<QSlider>(dlg, MainId::Speed)->value(), 5);
    EXPECT_EQ(dlg.RecordLocation(dlg.SelectedRecord()), saved);
    EXPECT_EQ(ProfileGetString(kSectionOption, "RecordDirectory", "<none>", Folders().settingsFile),
              Folders().recordsFolder);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    dlg.close();
}

}  // namespace

namespace {

TEST_F(MainWindowTest, ToolsStartTheSiblingsSilently) {
    QStringList started;
    const ScopedOverride starter(&SetProgramStarter, [&](const QString& path) {
        started << path;
        return false;  // as if missing
    });
    // Only programs installed beside this one are offered: the build's
    // program folder has the three siblings but no Tessary.
    const QString testFolder = Folders().programFolder;
    Folders().programFolder = VELQUIN_PROGRAM_DIR;
    RecorderWindow dlg;
    Folders().programFolder = testFolder;
    for (int id : {MainCmd::Fennick, MainCmd::Corvane, MainCmd::Sapphel})
        EXPECT_TRUE(dlg.Menu()->FindCommand(id)->isVisible()) << id;
    EXPECT_FALSE(dlg.Menu()->FindCommand(MainCmd::Tessary)->isVisible());
    for (int id : {MainCmd::Fennick, MainCmd::Corvane, MainCmd::Sapphel, MainCmd::Tessary}) {
        dlg.OnCommand(id);
    }
    const QString bin = Folders().programFolder;
    EXPECT_EQ(started, QStringList({bin + "/fennick", bin + "/corvane", bin + "/sapphel",
                                    bin + "/tessary"}));
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

TEST_F(MainWindowTest, HelpOpensTheShippedPageElseTheVendorsOne) {
    QStringList opened;
    const ScopedOverride opener(&SetUrlOpener, [&](const QString& url) {
        opened << url;
        return true;
    });
    RecorderWindow dlg;
    dlg.OnCommand(MainCmd::Help);  // no local copy
    WriteSetting(kSectionOption, "VendorSite", "http://127.0.0.1:8080/");
    dlg.OnCommand(MainCmd::Help);
    QDir().mkpath(Folders().programFolder + "/help");
    QFile page(Folders().programFolder + "/help/help-Orrindel.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    dlg.OnCommand(MainCmd::Help);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].startsWith("https://")) << opened[0].toStdString();
    EXPECT_TRUE(opened[0].endsWith("/help-Orrindel.html"));
    EXPECT_EQ(opened[1], "http://127.0.0.1:8080/help-Orrindel.html");
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(page.fileName()).toString());
    // The shipped page is in the build's program folder.
    EXPECT_TRUE(QFile::exists(VELQUIN_PROGRAM_DIR "/help/help-Orrindel.html"));
}

TEST_F(MainWindowTest, AboutShowsTheProductVersionLine) {
    RecorderWindow dlg;
    QString line;
    OnNextDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "About Orrindel");
        line = FindControl<QLabel>(d, CAboutDlg::kVersionId)->text();
        EXPECT_NE(FindControl<CHyperLink>(d, CAboutDlg::kLinkId), nullptr);
        ClickOk(d);
    });
    dlg.OnCommand(MainCmd::HelpAbout);
    // This test program carries no version note, so the version is empty.
    EXPECT_EQ(line, "Orrindel, Version " + ProductVersion().Dotted());
}

TEST_F(MainWindowTest, ClosingStopsARunAndSavesNothing) {
    RecorderWindow dlg;
    dlg.InitDialog();
    Ctrl<QSlider>(dlg, MainId::Speed)->setValue(9);
    dlg.show();
    RunFlags flags;  // a run's, as its session holds them
    {
        RecorderWindow::RunScope run(&dlg);
        run.Stops(&flags);
        dlg.OnCommand(MainCmd::Exit);
        EXPECT_EQ(flags.Stop.load(), 1);
    }
    // The window closes once the run is over.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(QFile::exists(Folders().settingsFile));
}

}  // namespace
