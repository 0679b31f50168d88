#include "frames/recorder/event_table_model.h"

#include <QUndoCommand>

#include <algorithm>

#include "engine/record/record_text.h"

// One step of the undo stack: the edit, and the edit that takes it back.
class EventTableModel::EditCommand : public QUndoCommand {
  public:
    EditCommand(EventTableModel* model, EventEdit edit, const QString& text)
        : QUndoCommand(text), model_(model), edit_(std::move(edit)), inverse_(InverseOf(edit_)) {}
    void redo() override { model_->Make(edit_); }
    void undo() override { model_->Make(inverse_); }

  private:
    EventTableModel* model_;
    EventEdit edit_;
    EventEdit inverse_;
};

EventTableModel::EventTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void EventTableModel::SetEvents(EventList events) {
    beginResetModel();
    events_.Swap(events);
    UpdateTimes(0);
    endResetModel();
    undo_.clear();
    undo_.setClean();
}

bool EventTableModel::Apply(EventEdit edit, const QString& text) {
    if (edit.IsEmpty()) return false;
    undo_.push(new EditCommand(this, std::move(edit), text));
    return true;
}

void EventTableModel::Make(const EventEdit& edit) {
    bool pointsChanged = !edit.KeepsLength();
    for (size_t k = 0; k < edit.splices.size() && !pointsChanged; ++k) {
        const Splice& s = edit.splices[k];
        for (size_t i = 0; i < s.removed.size() && !pointsChanged; ++i) {
            const RecordEvent& a = s.removed[i];
            const RecordEvent& b = s.inserted[i];
            pointsChanged = a.kind != b.kind || a.x != b.x || a.y != b.y;
        }
    }
    if (edit.KeepsLength()) {
        ApplyEdit(events_, edit);
        const int first = edit.splices.front().first;
        UpdateTimes(first);
        // The times of every later row move with a changed wait.
        emit dataChanged(index(first, 0), index(Count() - 1, ColumnCount - 1));
    } else {
        beginResetModel();
        ApplyEdit(events_, edit);
        UpdateTimes(0);
        endResetModel();
    }
    emit Edited(RowsAfter(edit), pointsChanged);
}

void EventTableModel::UpdateTimes(int from) {
    const size_t n = size_t(events_.Count());
    starts_.resize(n);
    uint64_t t = from > 0 ? starts_[size_t(from) - 1] + events_[from - 1].delay : 0;
    for (size_t i = size_t(std::max(from, 0)); i < n; ++i) {
        starts_[i] = t;
        t += events_[int(i)].delay;
    }
    length_ = n == 0 ? 0 : t;
}

int EventTableModel::RowAtTime(uint64_t ms) const {
    if (starts_.empty()) return -1;
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), ms);
    return std::max(0, int(it - starts_.begin()) - 1);
}

int EventTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int EventTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString EditorTimeText(uint64_t ms) {
    const uint64_t hours = ms / 3600000;
    const uint64_t minutes = ms / 60000 % 60;
    const QString seconds =
        QStringLiteral("%1.%2")
            .arg((ms / 1000) % 60, hours || minutes ? 2 : 1, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    if (hours)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds);
    return minutes ? QStringLiteral("%1:%2").arg(minutes).arg(seconds) : seconds;
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) return {};
    const RecordEvent& e = events_[index.row()];
    const bool key = IsKeyKind(e.kind);
    if (role == Qt::TextAlignmentRole)
        return index.column() == KindColumn || index.column() == KeyColumn
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
        case TimeColumn:
            return EditorTimeText(StartMs(index.row()));
        case DelayColumn:
            return qulonglong(e.delay);
        case KindColumn:
            return EventKindName(e.kind);
        case XColumn:
            return key ? QVariant() : QVariant(int(e.x));
        case YColumn:
            return key ? QVariant() : QVariant(int(e.y));
        case KeyColumn: {
            if (!key) return {};
            const QString name = VirtualKeyName(KeyCodeOf(e));
            const QString code = QString::number(KeyCodeOf(e));
            if (role == Qt::EditRole) return name.isEmpty() ? code : name;
            return name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(name, code);
        }
        case WheelColumn:
            return e.kind == Wheel || e.wheel != 0 ? QVariant(int(e.wheel)) : QVariant();
        default:
            return {};
    }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    switch (section) {
        case TimeColumn:
            return QStringLiteral("Time");
        case DelayColumn:
            return QStringLiteral("Delay (ms)");
        case KindColumn:
            return QStringLiteral("Kind");
        case XColumn:
            return QStringLiteral("X");
        case YColumn:
            return QStringLiteral("Y");
        case KeyColumn:
            return QStringLiteral("Key");
        case WheelColumn:
            return QStringLiteral("Wheel");
        default:
            return {};
    }
}

Qt::ItemFlags EventTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.row() >= Count()) return f;
    const bool key = IsKeyKind(events_[index.row()].kind);
    switch (index.column()) {
        case DelayColumn:
        case KindColumn:
        case WheelColumn:
            return f | Qt::ItemIsEditable;
        case XColumn:
        case YColumn:
            return key ? f : f | Qt::ItemIsEditable;
        case KeyColumn:
            return key ? f | Qt::ItemIsEditable : f;
        default:
            return f;
    }
}

bool EventTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= Count()) return false;
    RecordEvent e = events_[index.row()];
    const QString text = value.toString().trimmed();
    bool ok = false;
    QString what;
    switch (index.column()) {
        case DelayColumn: {
            const qulonglong v = text.toULongLong(&ok);
            ok = ok && v <= UINT32_MAX;
            e.delay = uint32_t(v);
            what = QStringLiteral("Change Delay");
            break;
        }
        case KindColumn: {
            const std::optional<uint16_t> kind = EventKindFromName(text);
            ok = kind.has_value();
            if (ok) {
                // A key event's position fields hold its key: a change of
                // family starts from a clean key or position.
                if (IsKeyKind(*kind) != IsKeyKind(e.kind)) e.x = e.y = 0;
                e.kind = *kind;
            }
            what = QStringLiteral("Change Kind");
            break;
        }
        case XColumn:
        case YColumn:
        case WheelColumn: {
            const int v = text.toInt(&ok);
            ok = ok && v >= INT16_MIN && v <= INT16_MAX;
            (index.column() == XColumn   ? e.x
             : index.column() == YColumn ? e.y
                                         : e.wheel) = int16_t(v);
            what = index.column() == WheelColumn ? QStringLiteral("Change Wheel")
                                                 : QStringLiteral("Change Position");
            break;
        }
        case KeyColumn: {
            std::optional<uint32_t> code = VirtualKeyFromName(text);
            if (!code) {
                const qulonglong v = text.toULongLong(&ok);
                if (ok && v <= UINT32_MAX) code = uint32_t(v);
            }
            ok = code.has_value();
            if (ok) SetKeyCode(e, *code);
            what = QStringLiteral("Change Key");
            break;
        }
        default:
            return false;
    }
    if (!ok) return false;
    Apply(ReplaceEdit(events_, index.row(), e), what);
    return true;
}
