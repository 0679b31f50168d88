#pragma once

#include <QAbstractTableModel>
#include <QUndoStack>

#include <cstdint>
#include <vector>

#include "engine/record/event_edits.h"
#include "engine/record/record_file.h"

// The event editor's record: its events as a table for a view (one row an
// event, nothing stored per row but the event and its time from the start)
// and every change made through the undo stack, so each can be undone.
class EventTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        TimeColumn,
        DelayColumn,
        KindColumn,
        XColumn,
        YColumn,
        KeyColumn,
        WheelColumn,
        ColumnCount
    };

    explicit EventTableModel(QObject* parent = nullptr);

    // A new record: the undo stack is emptied and marked clean.
    void SetEvents(EventList events);
    const EventList& Events() const { return events_; }
    int Count() const { return events_.Count(); }
    QUndoStack* UndoStack() { return &undo_; }

    // Makes the edit as one step of the undo stack named text; false (and
    // no step) when the edit changes nothing.
    bool Apply(EventEdit edit, const QString& text);

    // Milliseconds from the record's start to the event, and the whole length.
    uint64_t StartMs(int row) const { return starts_[size_t(row)]; }
    uint64_t LengthMs() const { return length_; }
    // The row at or last before ms from the start.
    int RowAtTime(uint64_t ms) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edited cell: a number, a kind's name, a key's name or code. A value
    // that is none of these is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    // After every edit, undo and redo: where the rows it put in lie now,
    // and whether any event came, went or changed its kind or position
    // (not only its wait).
    void Edited(const RowRanges& rows, bool pointsChanged);

  private:
    class EditCommand;
    void Make(const EventEdit& edit);
    void UpdateTimes(int from);

    EventList events_;
    std::vector<uint64_t> starts_;
    uint64_t length_ = 0;
    QUndoStack undo_;
};

// A time in milliseconds as the editor shows it: "12.345" under a minute,
// "1:02.345" under an hour, "2:01:02.345" from an hour on.
QString EditorTimeText(uint64_t ms);
