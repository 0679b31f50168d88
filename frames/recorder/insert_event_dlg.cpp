#include "frames/recorder/insert_event_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <climits>

#include "engine/record/record_text.h"
#include "ui/dialog_style.h"
#include "ui/message_box.h"

namespace {

std::optional<uint32_t> KeyOf(const QString& text) {
    const QString t = text.trimmed();
    if (const std::optional<uint32_t> vk = VirtualKeyFromName(t)) return vk;
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok);
    if (ok && v > 0 && v <= UINT32_MAX) return uint32_t(v);
    return std::nullopt;
}

}  // namespace

CInsertEventDlg::CInsertEventDlg(int16_t x, int16_t y, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Insert Event"));
    ApplyDialogStyle(this);
    kind_ = new QComboBox(this);
    kind_->addItems({QStringLiteral("Pointer move"), QStringLiteral("Left click"),
                     QStringLiteral("Right click"), QStringLiteral("Middle click"),
                     QStringLiteral("Key press"), QStringLiteral("Wait")});
    auto spin = [this](int lo, int hi, int value) {
        auto* s = new QSpinBox(this);
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    x_ = spin(INT16_MIN, INT16_MAX, x);
    y_ = spin(INT16_MIN, INT16_MAX, y);
    key_ = new QLineEdit(this);
    key_->setPlaceholderText(QStringLiteral("a name (A, Return, F5, LShift) or a code"));
    hold_ = spin(0, INT_MAX, 50);
    hold_->setSuffix(QStringLiteral(" ms"));
    wait_ = spin(0, INT_MAX, 100);
    wait_->setSuffix(QStringLiteral(" ms"));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Insert:"), kind_);
    form->addRow(QStringLiteral("X:"), x_);
    form->addRow(QStringLiteral("Y:"), y_);
    form->addRow(QStringLiteral("Key:"), key_);
    form->addRow(QStringLiteral("Held for:"), hold_);
    form->addRow(QStringLiteral("Wait after:"), wait_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInsertEventDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInsertEventDlg::reject);
    form->addRow(buttons);
    connect(kind_, &QComboBox::currentIndexChanged, this, &CInsertEventDlg::UpdateFields);
    UpdateFields();
}

void CInsertEventDlg::UpdateFields() {
    const Choice c = Chosen();
    x_->setEnabled(c != KeyPressChoice && c != WaitChoice);
    y_->setEnabled(c != KeyPressChoice && c != WaitChoice);
    key_->setEnabled(c == KeyPressChoice);
    hold_->setEnabled(c != MoveChoice && c != WaitChoice);
}

CInsertEventDlg::Choice CInsertEventDlg::Chosen() const {
    return Choice(kind_->currentIndex());
}

uint32_t CInsertEventDlg::Wait() const {
    return uint32_t(wait_->value());
}

std::vector<RecordEvent> CInsertEventDlg::Events() const {
    const auto x = int16_t(x_->value());
    const auto y = int16_t(y_->value());
    const auto hold = uint32_t(hold_->value());
    switch (Chosen()) {
        case MoveChoice:
            return EventsToInsert(InsertKind::Move, x, y, 0, hold, Wait());
        case LeftClickChoice:
            return EventsToInsert(InsertKind::LeftClick, x, y, 0, hold, Wait());
        case RightClickChoice:
            return EventsToInsert(InsertKind::RightClick, x, y, 0, hold, Wait());
        case MiddleClickChoice:
            return EventsToInsert(InsertKind::MiddleClick, x, y, 0, hold, Wait());
        case KeyPressChoice:
            return EventsToInsert(InsertKind::KeyPress, 0, 0, KeyOf(key_->text()).value_or(0), hold,
                                  Wait());
        case WaitChoice:
            return {};
    }
    return {};
}

void CInsertEventDlg::accept() {
    if (Chosen() == KeyPressChoice && !KeyOf(key_->text())) {
        ShowMessageBox(this, QStringLiteral("Please give the key by its name (A, Return, F5, "
                                            "LShift) or its virtual-key code."));
        key_->setFocus();
        return;
    }
    QDialog::accept();
}
