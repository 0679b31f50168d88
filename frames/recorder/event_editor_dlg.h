#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

#include "engine/record/event_edits.h"

class EventPathView;
class EventTableModel;
class EventTimeline;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

// The event editor: one record's events in a table (time from the start,
// wait, kind, position or key, wheel), its pointer path over the screen's
// outline and its timeline, the selection shown in all three. Every edit is
// a step that Undo takes back. Save writes the record's own file, Save As a
// new one in the records folder (both atomically, as every save); closing
// with changes asks whether to save them.
class CEventEditorDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CEventEditorDlg(const QString& recordsFolder, QWidget* parent = nullptr);
    ~CEventEditorDlg() override;

    // Loads the record; false with the reader's message.
    bool Open(const QString& path, QString& error);
    const QString& Path() const { return path_; }
    EventTableModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    EventPathView* PathView() const { return pathView_; }
    EventTimeline* Timeline() const { return timeline_; }
    bool IsModified() const;

    // The selected rows, and a new selection (the first row becomes current).
    RowRanges SelectedRows() const;
    void SelectRows(const RowRanges& rows);

    // The commands. Those that act on the selection do nothing without one.
    void DeleteSelected();
    // Puts events in after the current event (at the start when none is).
    void InsertEvents(const std::vector<RecordEvent>& events);
    // Lengthens the wait after the current event.
    void InsertWait(uint32_t ms);
    void ScaleSelectedDelays(double factor);
    void SetSelectedDelays(uint32_t ms);
    void TrimStart();
    void TrimEnd();
    // In the selection, or the whole record when nothing is selected.
    void DropMoves();
    void Undo();
    void Redo();
    // False when the file could not be written (its message shown).
    bool Save();
    // Asks for a name in the records folder (the save dialog).
    bool SaveAs();

  signals:
    // A record file was written (by Save or Save As).
    void Saved(const QString& path);

  public slots:
    // Closing (Close, Escape, the close box): with changes, asks whether to
    // save them first.
    void reject() override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void BuildControls();
    bool MayClose();
    void AskInsert();
    void AskScale();
    void AskSetDelays();
    void Apply(EventEdit edit, const QString& text);
    void OnEdited(const RowRanges& rows, bool pointsChanged);
    void OnSelectionChanged();
    void UpdateTitle();
    void UpdateInfo();
    bool WriteTo(const QString& path, const QString& description);

    QString recordsFolder_;
    QString path_;
    QString description_;
    QByteArray magic_;
    EventTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    EventPathView* pathView_ = nullptr;
    EventTimeline* timeline_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QSplitter* split_ = nullptr;
    bool fitted_ = false;
};
