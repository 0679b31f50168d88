#include "frames/recorder/event_editor_dlg.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <climits>

#include "engine/record/record_file.h"
#include "engine/record/record_text.h"
#include "frames/recorder/event_path_view.h"
#include "frames/recorder/event_table_model.h"
#include "frames/recorder/event_timeline.h"
#include "frames/recorder/insert_event_dlg.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/save_record.h"
#include "platform/folders.h"
#include "ui/dialog_style.h"
#include "ui/message_box.h"

namespace {

// The kind column is edited in a list of the kinds' names.
class KindDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        for (uint16_t k = Move; k <= KeyUp; ++k) box->addItem(EventKindName(k));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        const int at = box->findText(index.data(Qt::EditRole).toString());
        if (at >= 0) box->setCurrentIndex(at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

QPushButton* Button(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

CEventEditorDlg::CEventEditorDlg(const QString& recordsFolder, QWidget* parent)
    : QDialog(parent), recordsFolder_(recordsFolder) {
    model_ = new EventTableModel(this);
    BuildControls();
    connect(model_, &EventTableModel::Edited, this, &CEventEditorDlg::OnEdited);
    connect(model_->UndoStack(), &QUndoStack::cleanChanged, this, &CEventEditorDlg::UpdateTitle);
    connect(model_->UndoStack(), &QUndoStack::canUndoChanged, undo_, &QWidget::setEnabled);
    connect(model_->UndoStack(), &QUndoStack::canRedoChanged, redo_, &QWidget::setEnabled);
    connect(model_->UndoStack(), &QUndoStack::undoTextChanged, undo_, [this](const QString& t) {
        undo_->setToolTip(t.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + t);
    });
    connect(model_->UndoStack(), &QUndoStack::redoTextChanged, redo_, [this](const QString& t) {
        redo_->setToolTip(t.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + t);
    });
}

CEventEditorDlg::~CEventEditorDlg() = default;

void CEventEditorDlg::BuildControls() {
    ApplyDialogStyle(this);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* del =
        Button(QStringLiteral("&Delete"), QStringLiteral("Delete the selected events (Del)"), this);
    auto* insert = Button(QStringLiteral("&Insert..."),
                          QStringLiteral("Insert a move, click, key press or wait after the "
                                         "current event (Ins)"),
                          this);
    auto* scale = Button(QStringLiteral("S&cale Delays..."),
                         QStringLiteral("Multiply the delays of the selected events"), this);
    auto* set = Button(QStringLiteral("Set De&lays..."),
                       QStringLiteral("Give the selected events one delay"), this);
    auto* trimStart = Button(QStringLiteral("Trim &Start"),
                             QStringLiteral("Remove the pointer moves before the first click, "
                                            "key or wheel turn"),
                             this);
    auto* trimEnd = Button(QStringLiteral("Trim &End"),
                           QStringLiteral("Remove the pointer moves after the last click, key or "
                                          "wheel turn, and the wait after the last event"),
                           this);
    auto* drop = Button(QStringLiteral("Drop &Moves"),
                        QStringLiteral("Remove the pointer moves between clicks (in the "
                                       "selection, or everywhere); the clicks keep their times "
                                       "and drags keep their moves"),
                        this);
    undo_ = Button(QStringLiteral("&Undo"), QStringLiteral("Undo"), this);
    redo_ = Button(QStringLiteral("&Redo"), QStringLiteral("Redo"), this);
    undo_->setEnabled(false);
    redo_->setEnabled(false);
    connect(del, &QPushButton::clicked, this, &CEventEditorDlg::DeleteSelected);
    connect(insert, &QPushButton::clicked, this, &CEventEditorDlg::AskInsert);
    connect(scale, &QPushButton::clicked, this, &CEventEditorDlg::AskScale);
    connect(set, &QPushButton::clicked, this, &CEventEditorDlg::AskSetDelays);
    connect(trimStart, &QPushButton::clicked, this, &CEventEditorDlg::TrimStart);
    connect(trimEnd, &QPushButton::clicked, this, &CEventEditorDlg::TrimEnd);
    connect(drop, &QPushButton::clicked, this, &CEventEditorDlg::DropMoves);
    connect(undo_, &QPushButton::clicked, this, &CEventEditorDlg::Undo);
    connect(redo_, &QPushButton::clicked, this, &CEventEditorDlg::Redo);

    auto* tools = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(del), static_cast<QWidget*>(insert)})
        tools->addWidget(w);
    tools->addSpacing(8);
    for (QWidget* w : {scale, set}) tools->addWidget(w);
    tools->addSpacing(8);
    for (QWidget* w : {trimStart, trimEnd, drop}) tools->addWidget(w);
    tools->addStretch(1);
    tools->addWidget(undo_);
    tools->addWidget(redo_);

    info_ = new QLabel(this);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->setWordWrap(false);
    table_->setItemDelegateForColumn(EventTableModel::KindColumn, new KindDelegate(table_));
    // Fixed row heights: the view never measures a row, whatever the count.
    QHeaderView* rows = table_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    // Whether a whole column is selected takes a look at every row: the
    // column titles are not highlighted.
    columns->setHighlightSections(false);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Room for "1:23:45.678", a long delay, "MiddleDown", "-32768" and "Backspace (8)".
    const int widths[] = {10, 8, 10, 6, 6, 12, 6};
    for (int c = 0; c < EventTableModel::ColumnCount; ++c)
        table_->setColumnWidth(c, widths[c] * digit + 12);
    table_->setMinimumWidth(360);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CEventEditorDlg::OnSelectionChanged);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                pathView_->SetCurrent(current.isValid() ? current.row() : -1);
                timeline_->SetCurrent(current.isValid() ? current.row() : -1);
            });

    pathView_ = new EventPathView(model_, this);
    timeline_ = new EventTimeline(model_, this);
    auto pick = [this](int row) {
        SelectRows({{row, row + 1}});
        table_->setFocus();
    };
    connect(pathView_, &EventPathView::EventClicked, this, pick);
    connect(timeline_, &EventTimeline::EventClicked, this, pick);

    split_ = new QSplitter(Qt::Horizontal, this);
    QSplitter* split = split_;
    split->addWidget(table_);
    split->addWidget(pathView_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    auto* save = Button(QStringLiteral("Sa&ve"), QStringLiteral("Save the record (Ctrl+S)"), this);
    auto* saveAs = Button(QStringLiteral("Save &As..."),
                          QStringLiteral("Save the record under another name in the records "
                                         "folder"),
                          this);
    auto* close = Button(QStringLiteral("Close"), QString(), this);
    connect(save, &QPushButton::clicked, this, &CEventEditorDlg::Save);
    connect(saveAs, &QPushButton::clicked, this, &CEventEditorDlg::SaveAs);
    connect(close, &QPushButton::clicked, this, &CEventEditorDlg::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(save);
    bottom->addWidget(saveAs);
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* top = new QVBoxLayout(this);
    top->addLayout(tools);
    top->addWidget(info_);
    top->addWidget(split, 1);
    top->addWidget(timeline_);
    top->addLayout(bottom);

    auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::Delete, &CEventEditorDlg::DeleteSelected);
    shortcut(QKeySequence(Qt::Key_Insert), &CEventEditorDlg::AskInsert);
    shortcut(QKeySequence::Undo, &CEventEditorDlg::Undo);
    shortcut(QKeySequence::Redo, &CEventEditorDlg::Redo);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), &CEventEditorDlg::Redo);
    shortcut(QKeySequence::Save, &CEventEditorDlg::Save);
    resize(1040, 680);
}

bool CEventEditorDlg::Open(const QString& path, QString& error) {
    EventList events;
    QString description;
    if (!LoadRecordFile(path, events, description, error)) return false;
    // A record keeps its program's magic when saved again.
    QFile file(path);
    magic_ = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
    if (magic_ != "ORRK" && magic_ != "CORV") magic_.clear();
    path_ = path;
    description_ = description;
    model_->SetEvents(std::move(events));
    pathView_->Invalidate();
    timeline_->Invalidate();
    if (model_->Count() > 0) table_->setCurrentIndex(model_->index(0, 0));
    table_->clearSelection();
    UpdateTitle();
    UpdateInfo();
    return true;
}

void CEventEditorDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (fitted_) return;
    fitted_ = true;
    table_->setFocus();
    // The table as wide as its columns; the path takes the rest.
    int width = table_->verticalHeader()->sizeHint().width() + 2 * table_->frameWidth() +
                table_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < EventTableModel::ColumnCount; ++c) width += table_->columnWidth(c);
    const int total = split_->width();
    split_->setSizes({width, std::max(160, total - width - split_->handleWidth())});
}

bool CEventEditorDlg::IsModified() const {
    return !model_->UndoStack()->isClean();
}

RowRanges CEventEditorDlg::SelectedRows() const {
    RowRanges rows;
    for (const QItemSelectionRange& r : table_->selectionModel()->selection())
        rows.push_back({r.top(), r.bottom() + 1});
    return NormalizeRanges(std::move(rows), model_->Count());
}

void CEventEditorDlg::SelectRows(const RowRanges& rows) {
    QItemSelection selection;
    const int last = EventTableModel::ColumnCount - 1;
    for (const RowRange& r : NormalizeRanges(rows, model_->Count()))
        selection.select(model_->index(r.begin, 0), model_->index(r.end - 1, last));
    QItemSelectionModel* s = table_->selectionModel();
    if (!selection.isEmpty()) {
        // Through the view, so that Shift with the arrow keys goes on from here.
        table_->setCurrentIndex(selection.front().topLeft());
    }
    s->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CEventEditorDlg::Apply(EventEdit edit, const QString& text) {
    model_->Apply(std::move(edit), text);
}

void CEventEditorDlg::OnEdited(const RowRanges& rows, bool pointsChanged) {
    // A change of waits alone leaves the path as it is.
    if (pointsChanged) pathView_->Invalidate();
    timeline_->Invalidate();
    // A reset of the model took the selection: the rows the edit put in are
    // selected, or after a removal the row that took the removed rows' place.
    if (!table_->selectionModel()->hasSelection() && !rows.empty()) {
        RowRanges select = NormalizeRanges(rows, model_->Count());
        if (select.empty() && model_->Count() > 0) {
            const int at = std::min(rows.front().begin, model_->Count() - 1);
            table_->selectionModel()->setCurrentIndex(model_->index(at, 0),
                                                      QItemSelectionModel::NoUpdate);
            table_->scrollTo(model_->index(at, 0));
        } else {
            SelectRows(select);
        }
    }
    OnSelectionChanged();
}

void CEventEditorDlg::OnSelectionChanged() {
    const RowRanges rows = SelectedRows();
    pathView_->SetSelection(rows);
    timeline_->SetSelection(rows);
    UpdateInfo();
}

void CEventEditorDlg::UpdateTitle() {
    setWindowTitle(QStringLiteral("Edit Events - %1[*]").arg(RecordNameFromPath(path_)));
    setWindowModified(IsModified());
}

void CEventEditorDlg::UpdateInfo() {
    QString text = QStringLiteral("%1 events, %2 s")
                       .arg(QLocale().toString(model_->Count()))
                       .arg(EditorTimeText(model_->LengthMs()));
    const RowRanges rows = SelectedRows();
    int64_t selected = 0;
    for (const RowRange& r : rows) selected += r.end - r.begin;
    if (selected > 0) text += QStringLiteral(";  %1 selected").arg(QLocale().toString(selected));
    if (!description_.isEmpty()) {
        QString line = description_;
        line.replace(QLatin1String("\r\n"), QLatin1String(" / "));
        line.replace(QLatin1Char('\n'), QLatin1String(" / "));
        text += QStringLiteral(";  ") +
                fontMetrics().elidedText(line, Qt::ElideRight, std::max(200, width() / 2));
    }
    info_->setText(text);
}

void CEventEditorDlg::DeleteSelected() {
    Apply(DeleteEdit(model_->Events(), SelectedRows()), QStringLiteral("Delete"));
}

void CEventEditorDlg::InsertEvents(const std::vector<RecordEvent>& events) {
    const QModelIndex current = table_->currentIndex();
    const int at = current.isValid() ? current.row() + 1 : 0;
    table_->clearSelection();
    Apply(InsertEdit(at, events), QStringLiteral("Insert"));
    SelectRows({{at, at + int(events.size())}});
}

void CEventEditorDlg::InsertWait(uint32_t ms) {
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid()) return;
    Apply(AddDelayEdit(model_->Events(), current.row(), ms), QStringLiteral("Insert Wait"));
}

void CEventEditorDlg::ScaleSelectedDelays(double factor) {
    Apply(ScaleDelaysEdit(model_->Events(), SelectedRows(), factor),
          QStringLiteral("Scale Delays"));
}

void CEventEditorDlg::SetSelectedDelays(uint32_t ms) {
    Apply(SetDelaysEdit(model_->Events(), SelectedRows(), ms), QStringLiteral("Set Delays"));
}

void CEventEditorDlg::TrimStart() {
    table_->clearSelection();
    Apply(TrimStartEdit(model_->Events()), QStringLiteral("Trim Start"));
}

void CEventEditorDlg::TrimEnd() {
    table_->clearSelection();
    Apply(TrimEndEdit(model_->Events()), QStringLiteral("Trim End"));
}

void CEventEditorDlg::DropMoves() {
    const RowRanges rows = SelectedRows();
    table_->clearSelection();
    Apply(DropMovesEdit(model_->Events(), rows), QStringLiteral("Drop Moves"));
}

void CEventEditorDlg::Undo() {
    table_->clearSelection();
    model_->UndoStack()->undo();
}

void CEventEditorDlg::Redo() {
    table_->clearSelection();
    model_->UndoStack()->redo();
}

void CEventEditorDlg::AskInsert() {
    // The position starts where the pointer was at the current event.
    int16_t x = 0, y = 0;
    const QModelIndex current = table_->currentIndex();
    for (int i = current.isValid() ? current.row() : -1; i >= 0; --i) {
        const RecordEvent& e = model_->Events()[i];
        if (e.kind <= Wheel) {
            x = e.x;
            y = e.y;
            break;
        }
    }
    CInsertEventDlg dlg(x, y, this);
    if (dlg.exec() != QDialog::Accepted) return;
    if (dlg.Chosen() == CInsertEventDlg::WaitChoice) {
        if (!current.isValid()) {
            ShowMessageBox(this, QStringLiteral("A wait goes after an event: please select the "
                                                "event to wait after."));
            return;
        }
        InsertWait(dlg.Wait());
    } else {
        InsertEvents(dlg.Events());
    }
}

void CEventEditorDlg::AskScale() {
    if (SelectedRows().empty()) {
        ShowMessageBox(this, QStringLiteral("Please select the events whose delays to scale."));
        return;
    }
    bool ok = false;
    const double factor = QInputDialog::getDouble(
        this, QStringLiteral("Scale Delays"),
        QStringLiteral("Multiply the delays of the selected events by:"), 0.5, 0.0, 1000.0, 3, &ok);
    if (ok) ScaleSelectedDelays(factor);
}

void CEventEditorDlg::AskSetDelays() {
    if (SelectedRows().empty()) {
        ShowMessageBox(this, QStringLiteral("Please select the events whose delays to set."));
        return;
    }
    bool ok = false;
    const int ms = QInputDialog::getInt(this, QStringLiteral("Set Delays"),
                                        QStringLiteral("Delay of each selected event (ms):"), 10, 0,
                                        INT_MAX, 1, &ok);
    if (ok) SetSelectedDelays(uint32_t(ms));
}

bool CEventEditorDlg::WriteTo(const QString& path, const QString& description) {
    const QByteArray magic = magic_;
    if (!SaveRecordOrTell(this, path, description, model_->Events(),
                          magic.isEmpty() ? nullptr : magic.constData()))
        return false;
    emit Saved(path);
    return true;
}

bool CEventEditorDlg::Save() {
    if (!WriteTo(path_, description_)) return false;
    model_->UndoStack()->setClean();
    return true;
}

bool CEventEditorDlg::SaveAs() {
    CSaveRecDlg dlg(recordsFolder_, this);
    dlg.name = RecordNameFromPath(path_);
    dlg.description = description_;
    if (dlg.exec() != QDialog::Accepted) return false;
    CreateFolderTree(dlg.Folder());
    // Saved as a record of this program, with its extension.
    magic_.clear();
    if (!WriteTo(dlg.Path(), dlg.description)) return false;
    path_ = dlg.Path();
    description_ = dlg.description;
    model_->UndoStack()->setClean();
    UpdateTitle();
    UpdateInfo();
    return true;
}

bool CEventEditorDlg::MayClose() {
    if (!IsModified()) return true;
    switch (ShowMessageBox(this,
                           QStringLiteral("The record '%1' has changes. Do you want to save them?")
                               .arg(RecordNameFromPath(path_)),
                           MbButtons::YesNoCancel, MbIcon::Question)) {
        case MbAnswer::Yes:
            return Save();
        case MbAnswer::No:
            return true;
        default:
            return false;
    }
}

void CEventEditorDlg::reject() {
    // Also the close box's way: QDialog's close event rejects.
    if (MayClose()) QDialog::reject();
}
