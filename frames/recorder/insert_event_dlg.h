#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "engine/record/event_edits.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

// The event editor's Insert dialog: a move, a click, a key press or a wait,
// with its position or key and the times around it. The position starts
// where the pointer was at the event it goes after.
class CInsertEventDlg : public QDialog {
    Q_OBJECT
  public:
    // What is chosen; Wait inserts no event but lengthens the wait before.
    enum Choice {
        MoveChoice,
        LeftClickChoice,
        RightClickChoice,
        MiddleClickChoice,
        KeyPressChoice,
        WaitChoice
    };

    CInsertEventDlg(int16_t x, int16_t y, QWidget* parent = nullptr);

    Choice Chosen() const;
    // The events of the choice (none for a wait).
    std::vector<RecordEvent> Events() const;
    // The wait after the inserted events, or the wait a Wait adds.
    uint32_t Wait() const;

  public slots:
    void accept() override;

  private:
    void UpdateFields();

    QComboBox* kind_ = nullptr;
    QSpinBox* x_ = nullptr;
    QSpinBox* y_ = nullptr;
    QLineEdit* key_ = nullptr;
    QSpinBox* hold_ = nullptr;
    QSpinBox* wait_ = nullptr;
};
