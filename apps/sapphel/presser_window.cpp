#include "apps/sapphel/presser_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/keypress/key_list.h"
#include "engine/keypress/key_press.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/input_seam.h"
#include "ui/control_ids.h"
#include "ui/message_box.h"
#include "ui/num_edit.h"

const AutoInputIdentity& SapphelIdentity() {
    static const AutoInputIdentity identity = [] {
        AutoInputIdentity id;
        id.programName = QStringLiteral("Sapphel");
        id.dataFolderName = id.programName;
        id.lockName = QStringLiteral("Velquin_Sapphel_EIOJGO89E");
        id.socketName = QStringLiteral("VelquinSapphel_KOEOPWD");
        id.iconResource = QStringLiteral(":/icons/hicolor/64x64/apps/sapphel.png");
        id.menuImagesResource = QStringLiteral(":/sapphel/menu131.png");
        id.displayAction = QStringLiteral("press keys");
        id.capturesInput = false;  // injects only
        // Help > Update compares the Orrindel installed beside it.
        id.updateComparedProgram = QStringLiteral("orrindel");
        id.restoreOnActivate = false;
        id.helpPage = QStringLiteral("/help-Sapphel.html");
        id.startText = QStringLiteral("Start");  // with its hotkey while registered
        id.stopText = QStringLiteral("Stop");
        id.minimizeBox = true;
        return id;
    }();
    return identity;
}

namespace {

template <typename T>
T* Make(QWidget* parent, int id, const QString& text = QString()) {
    T* w = new T(parent);
    if constexpr (std::is_base_of_v<QAbstractButton, T>) w->setText(text);
    SetControlId(w, id);
    return w;
}

}  // namespace

PresserWindow::PresserWindow(QWidget* parent) : AutoInputWindow(SapphelIdentity(), parent) {
    setObjectName(QStringLiteral("PresserWindow"));
}

void PresserWindow::BuildBody(QVBoxLayout* body) {
    auto* keyBox = new QGroupBox(QStringLiteral("The Key to Press"), this);
    keys_ = Make<QComboBox>(keyBox, PresserId::KeyList);
    auto* modBox = new QGroupBox(QStringLiteral("Use Key Modifiers"), keyBox);
    alt_ = Make<QCheckBox>(modBox, PresserId::Alt, QStringLiteral("Alt"));
    ctrl_ = Make<QCheckBox>(modBox, PresserId::Ctrl, QStringLiteral("Ctrl"));
    shift_ = Make<QCheckBox>(modBox, PresserId::Shift, QStringLiteral("Shift"));

    auto* pressBox = new QGroupBox(QStringLiteral("Press Options"), this);
    hold_ =
        Make<QRadioButton>(pressBox, PresserId::Hold, QStringLiteral("Hold the key continuously"));
    delay_ = Make<QRadioButton>(pressBox, PresserId::Delay,
                                QStringLiteral("Delay a fixed time between two key press events"));
    auto* radios = new QButtonGroup(this);
    radios->addButton(hold_);
    radios->addButton(delay_);
    delayEdit_ = Make<CNumEdit>(pressBox, PresserId::DelayEdit);
    delayEdit_->SetDigitsOnly(true);
    units_ = Make<QComboBox>(pressBox, PresserId::UnitList);

    auto* mods = new QHBoxLayout(modBox);
    mods->addWidget(alt_);
    mods->addWidget(ctrl_);
    mods->addWidget(shift_);
    auto* keyLayout = new QGridLayout(keyBox);
    keyLayout->addWidget(new QLabel(QStringLiteral("Key:"), keyBox), 0, 0);
    keyLayout->addWidget(keys_, 0, 1);
    keyLayout->addWidget(modBox, 1, 0, 1, 2);
    keyLayout->setColumnStretch(1, 1);

    auto* delayRow = new QHBoxLayout;
    delayRow->addSpacing(18);
    delayRow->addWidget(new QLabel(QStringLiteral("Delay Time:"), pressBox));
    delayRow->addWidget(delayEdit_, 1);
    delayRow->addWidget(units_);
    auto* pressLayout = new QVBoxLayout(pressBox);
    pressLayout->addWidget(hold_);
    pressLayout->addWidget(delay_);
    pressLayout->addLayout(delayRow);

    body->addWidget(keyBox);
    body->addWidget(pressBox);

    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{hold_, delay_, ctrl_}) {
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnCommand(ControlId(b)); });
    }

    units_->addItems(DelayUnitNames());
    units_->setCurrentIndex(0);
    for (const KeyListItem& k : KeyList()) keys_->addItem(k.text, int(k.vk));
    keys_->setCurrentIndex(-1);
    keys_->setMaxVisibleItems(20);
    hold_->setChecked(true);
}

void PresserWindow::LoadSettings() {
    ShowSettings(LoadKeySettings(AutoInputFolders().settingsFile));
}

void PresserWindow::AfterLoad() {
    UpdatePressModeControls();
    ReleaseModifiers();
}

bool PresserWindow::OnProgramCommand(int id) {
    switch (id) {
        case PresserId::Hold:
        case PresserId::Delay:
            UpdatePressModeControls();
            return true;
        case PresserId::Ctrl:
            return true;
        default:
            return false;
    }
}

void PresserWindow::OnStopHotkey() {
    ReleaseAfterStopHotkey(SelectedKeyVk());
}

void PresserWindow::RunKeyPresses() {
    if (!TryBeginRun()) return;  // a Start during a run does nothing
    if (keys_->currentIndex() < 0) {
        ShowMessageBox(this, QStringLiteral("Please select a key to press!"));
        EndRun();
        return;
    }
    ClearStop();
    SetRunControls(true);
    SaveKeySettings(CurrentSettings(), AutoInputFolders().settingsFile);

    uint32_t count = ParseDelayCount(delayEdit_->text());
    if (count == 0) {
        delayEdit_->setText(QStringLiteral("1000"));
        count = 1000;
    }
    KeyPressParams params;
    params.delayMs = DelayToMs(count, units_->currentIndex());
    params.hold = hold_->isChecked();
    params.alt = alt_->isChecked();
    params.ctrl = ctrl_->isChecked();
    params.shift = shift_->isChecked();
    params.key = uint8_t(SelectedKeyVk());

    LetStartKeysGo();
    if (RunKeyPressLoop(params, StopFlag())) RequestStop();
    // Whatever else the run pressed and still holds goes up with it.
    ReleaseHeldInput();

    SetRunControls(false);
    UpdatePressModeControls();
    EndRun();
}

void PresserWindow::SetRunControls(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{StartButton(), delayEdit_, units_, keys_,
                                                      alt_, ctrl_, shift_, hold_, delay_}) {
        w->setEnabled(!running);
    }
    StopButton()->setEnabled(running);
}

void PresserWindow::UpdatePressModeControls() {
    const bool delayed = !hold_->isChecked();
    delayEdit_->setEnabled(delayed);
    units_->setEnabled(delayed);
}

int PresserWindow::SelectedKeyVk() const {
    return keys_->currentIndex() < 0 ? -1 : keys_->currentData().toInt();
}

KeySettings PresserWindow::CurrentSettings() const {
    KeySettings s;
    s.keyIndex = keys_->currentIndex();
    s.alt = alt_->isChecked();
    s.ctrl = ctrl_->isChecked();
    s.shift = shift_->isChecked();
    s.hold = hold_->isChecked();
    s.interval = delayEdit_->text();
    s.timeUnit = units_->currentIndex();
    return s;
}

void PresserWindow::ShowSettings(const KeySettings& s) {
    keys_->setCurrentIndex(s.keyIndex);
    alt_->setChecked(s.alt);
    ctrl_->setChecked(s.ctrl);
    shift_->setChecked(s.shift);
    (s.hold ? hold_ : delay_)->setChecked(true);
    delayEdit_->setText(s.interval);
    units_->setCurrentIndex(s.timeUnit);
}
