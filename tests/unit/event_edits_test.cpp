#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstring>
#include <string>
#include <vector>

#include "engine/record/event_edits.h"
#include "frames/recorder/event_table_model.h"

namespace {

RecordEvent M(int x, int y, uint32_t delay) {
    return {Move, int16_t(x), int16_t(y), 0, delay};
}
RecordEvent E(uint16_t kind, uint32_t delay) {
    return {kind, 5, 5, 0, delay};
}

EventList List(const std::vector<RecordEvent>& events) {
    EventList list;
    for (const RecordEvent& e : events) list.Append(e);
    return list;
}

// The kinds and delays, "M10 D20 U0", to compare lists at a glance.
std::string Text(const EventList& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        const char* names = "MDUdurRWKkN";
        out += (i ? " " : "") + std::string(1, list[i].kind <= 10 ? names[list[i].kind] : '?') +
               std::to_string(list[i].delay);
    }
    return out;
}

// A record of a user: moves to a button, a click, moves, a drag, a key
// press and the moves to the stop hotkey.
EventList Session() {
    return List({M(1, 1, 10), M(2, 2, 11), E(LeftDown, 12), E(LeftUp, 13), M(3, 3, 14), M(4, 4, 15),
                 E(LeftDown, 16), M(5, 5, 17), E(LeftUp, 18), M(6, 6, 19), E(KeyDown, 20),
                 E(KeyUp, 21), M(7, 7, 22), M(8, 8, 23)});
}

}  // namespace

// Every edit, made and taken back: the list after it, and the list before
// it again after its inverse.
TEST(EventEdits, EachEditAndItsInverse) {
    const EventList start = Session();
    const struct {
        const char* name;
        EventEdit edit;
        const char* after;
    } cases[] = {
        {"delete two ranges", DeleteEdit(start, {{12, 14}, {0, 2}, {1, 2}}),
         "D12 U13 M14 M15 D16 M17 U18 M19 K20 k21"},
        {"insert at the end", InsertEdit(14, {M(9, 9, 1)}),
         "M10 M11 D12 U13 M14 M15 D16 M17 U18 M19 K20 k21 M22 M23 M1"},
        {"replace", ReplaceEdit(start, 3, E(RightUp, 99)),
         "M10 M11 D12 R99 M14 M15 D16 M17 U18 M19 K20 k21 M22 M23"},
        {"scale by 0.5, rounded", ScaleDelaysEdit(start, {{0, 3}, {13, 14}}, 0.5),
         "M5 M6 D6 U13 M14 M15 D16 M17 U18 M19 K20 k21 M22 M12"},
        {"set", SetDelaysEdit(start, {{4, 6}}, 0),
         "M10 M11 D12 U13 M0 M0 D16 M17 U18 M19 K20 k21 M22 M23"},
        {"add a wait", AddDelayEdit(start, 1, 1000),
         "M10 M1011 D12 U13 M14 M15 D16 M17 U18 M19 K20 k21 M22 M23"},
        {"trim the start", TrimStartEdit(start), "D12 U13 M14 M15 D16 M17 U18 M19 K20 k21 M22 M23"},
        {"trim the end", TrimEndEdit(start), "M10 M11 D12 U13 M14 M15 D16 M17 U18 M19 K20 k0"},
        // The moves between actions go, their waits to the event before
        // them; the drag keeps its move, the moves before the first and
        // after the last action stay.
        {"drop the moves", DropMovesEdit(start, {}), "M10 M11 D12 U42 D16 M17 U37 K20 k21 M22 M23"},
        {"drop the moves in a selection", DropMovesEdit(start, {{5, 10}}),
         "M10 M11 D12 U13 M29 D16 M17 U37 K20 k21 M22 M23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventList list = Session();
        ApplyEdit(list, c.edit);
        EXPECT_EQ(Text(list), c.after);
        ApplyEdit(list, InverseOf(c.edit));
        EXPECT_EQ(Text(list), Text(start));
        EXPECT_EQ(
            std::memcmp(list.Data(), start.Data(), sizeof(RecordEvent) * size_t(start.Count())), 0);
    }
}

TEST(EventEdits, EdgesChangeNothingOrStayInRange) {
    const EventList moves = List({M(1, 1, 5), M(2, 2, 0)});
    EXPECT_TRUE(TrimStartEdit(moves).IsEmpty());  // only moves: nothing to start with
    EXPECT_TRUE(TrimEndEdit(moves).IsEmpty());    // its last wait is already 0
    EXPECT_TRUE(TrimEndEdit(EventList()).IsEmpty());
    EXPECT_TRUE(DropMovesEdit(moves, {}).IsEmpty());
    EXPECT_TRUE(DeleteEdit(moves, {{5, 9}, {1, 1}}).IsEmpty());
    EXPECT_TRUE(ScaleDelaysEdit(moves, {{1, 2}}, 3.0).IsEmpty());  // 0 stays 0
    EXPECT_TRUE(ReplaceEdit(moves, 0, moves[0]).IsEmpty());

    // The largest waits saturate instead of wrapping round.
    EventList big = List({M(1, 1, UINT32_MAX - 1), E(LeftUp, 0), M(1, 1, 5), E(LeftDown, 0)});
    ApplyEdit(big, ScaleDelaysEdit(big, {{0, 1}}, 2.0));
    EXPECT_EQ(big[0].delay, UINT32_MAX);
    big[1].delay = UINT32_MAX - 2;
    ApplyEdit(big, DropMovesEdit(big, {}));
    EXPECT_EQ(Text(big), "M4294967295 U4294967295 D0");
    ApplyEdit(big, AddDelayEdit(big, 2, UINT32_MAX));
    EXPECT_EQ(big[2].delay, UINT32_MAX);

    // What is selected afterwards: the rows put in, or where rows went.
    const EventEdit insert = InsertEdit(1, {M(0, 0, 0), M(0, 0, 0)});
    EXPECT_EQ(RowsAfter(insert), RowRanges({{1, 3}}));
    EXPECT_EQ(RowsAfter(DeleteEdit(Session(), {{0, 2}, {4, 6}})), RowRanges({{0, 0}, {2, 2}}));
    EXPECT_EQ(NormalizeRanges({{8, 20}, {0, 2}, {1, 4}, {6, 6}}, 10), RowRanges({{0, 4}, {8, 10}}));

    const std::vector<RecordEvent> key =
        EventsToInsert(InsertKind::KeyPress, 0, 0, 0x1000D, 30, 70);
    ASSERT_EQ(key.size(), 2u);
    EXPECT_EQ(key[0].kind, KeyDown);
    EXPECT_EQ(key[0].x, 13);
    EXPECT_EQ(key[0].y, 1);
    EXPECT_EQ(key[0].delay, 30u);
    EXPECT_EQ(key[1].kind, KeyUp);
    EXPECT_EQ(key[1].delay, 70u);
    const std::vector<RecordEvent> click = EventsToInsert(InsertKind::RightClick, 7, 8, 0, 40, 90);
    EXPECT_EQ(Text(List(click)), "r40 R90");
    EXPECT_EQ(click[1].x, 7);
}

// The model: times from the start follow every edit, cells take what a
// person types, and the undo stack takes every step back and forth.
TEST(EventTableModel, TimesCellsAndUndo) {
    EventTableModel model;
    model.SetEvents(Session());
    EXPECT_TRUE(model.UndoStack()->isClean());
    EXPECT_EQ(model.LengthMs(),
              10u + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23);
    EXPECT_EQ(model.StartMs(3), 33u);
    EXPECT_EQ(model.RowAtTime(33), 3);
    EXPECT_EQ(model.RowAtTime(32), 2);
    EXPECT_EQ(model.index(3, EventTableModel::TimeColumn).data().toString(), "0.033");
    EXPECT_EQ(EditorTimeText(61234), "1:01.234");
    EXPECT_EQ(EditorTimeText(3723004), "1:02:03.004");

    QSignalSpy edited(&model, &EventTableModel::Edited);
    const auto cell = [&](int row, int column) { return model.index(row, column); };
    EXPECT_TRUE(model.setData(cell(0, EventTableModel::DelayColumn), "1000"));
    EXPECT_EQ(model.StartMs(3), 1023u);
    EXPECT_FALSE(model.setData(cell(0, EventTableModel::DelayColumn), "-1"));
    EXPECT_FALSE(model.setData(cell(0, EventTableModel::XColumn), "40000"));
    EXPECT_TRUE(model.setData(cell(0, EventTableModel::XColumn), "-12"));
    EXPECT_EQ(model.Events()[0].x, -12);
    EXPECT_TRUE(model.setData(cell(10, EventTableModel::KeyColumn), "F5"));
    EXPECT_EQ(model.index(10, EventTableModel::KeyColumn).data().toString(), "F5 (116)");
    EXPECT_FALSE(model.setData(cell(10, EventTableModel::KeyColumn), "NoSuchKey"));
    EXPECT_FALSE(model.flags(cell(10, EventTableModel::XColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(cell(1, EventTableModel::KindColumn), "RightDown"));
    EXPECT_EQ(model.Events()[1].kind, RightDown);
    EXPECT_EQ(edited.count(), 4);
    EXPECT_EQ(model.UndoStack()->count(), 4);
    EXPECT_EQ(model.UndoStack()->undoText(), "Change Kind");

    EXPECT_TRUE(model.Apply(DeleteEdit(model.Events(), {{0, 4}}), "Delete"));
    EXPECT_FALSE(model.Apply(TrimStartEdit(EventList()), "nothing"));
    EXPECT_EQ(model.Count(), 10);
    EXPECT_EQ(model.StartMs(0), 0u);
    while (model.UndoStack()->canUndo()) model.UndoStack()->undo();
    EXPECT_EQ(Text(model.Events()), Text(Session()));
    EXPECT_TRUE(model.UndoStack()->isClean());
    EXPECT_EQ(model.StartMs(3), 33u);
    model.UndoStack()->redo();
    EXPECT_EQ(model.Events()[0].delay, 1000u);
    EXPECT_FALSE(model.UndoStack()->isClean());
}
