#include "apps/sapphel/presser_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/control_ids.h"
#include "common/num_edit.h"
#include "engine/keypress/key_list.h"
#include "engine/keypress/key_press.h"
#include "platform/hotkeys.h"
#include "platform/message_box.h"

namespace {

constexpr unsigned kVkF1 = 0x70;
constexpr unsigned kVkF2 = 0x71;

template <typename T>
T* Make(QWidget* parent, int id, const QString& text = QString()) {
    T* w = new T(parent);
    if constexpr (std::is_base_of_v<QAbstractButton, T>) w->setText(text);
    SetControlId(w, id);
    return w;
}

}  // namespace

PresserWindow::PresserWindow(const QString& settingsFile, QWidget* parent)
    : QDialog(parent), settingsFile_(settingsFile) {
    setWindowTitle(QStringLiteral("Sapphel"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    start_ = Make<QPushButton>(this, PresserId::Start, QStringLiteral("Start (Ctrl + F1)"));
    stop_ = Make<QPushButton>(this, PresserId::Stop, QStringLiteral("Stop (Ctrl + F2)"));
    for (QPushButton* b : {start_, stop_}) b->setAutoDefault(false);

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

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);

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

    auto* top = new QVBoxLayout(this);
    top->addLayout(buttons);
    top->addWidget(keyBox);
    top->addWidget(pressBox);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(start_, &QPushButton::clicked, this, [this] { OnCommand(PresserId::Start); });
    connect(stop_, &QPushButton::clicked, this, [this] { OnCommand(PresserId::Stop); });
    connect(hold_, &QRadioButton::clicked, this, [this] { OnCommand(PresserId::Hold); });
    connect(delay_, &QRadioButton::clicked, this, [this] { OnCommand(PresserId::Delay); });

    units_->addItems(DelayUnitNames());
    units_->setCurrentIndex(0);
    for (const KeyListItem& k : KeyList()) keys_->addItem(k.text, int(k.vk));
    keys_->setCurrentIndex(-1);
    keys_->setMaxVisibleItems(20);
    stop_->setEnabled(false);
    hold_->setChecked(true);
}

PresserWindow::~PresserWindow() {
    UnregisterHotKey(this, PresserId::StartHotkey);
    UnregisterHotKey(this, PresserId::StopHotkey);
}

void PresserWindow::InitDialog() {
    ShowSettings(LoadKeySettings(settingsFile_));
    UpdatePressModeControls();
    ReleaseModifiers();
    if (!RegisterHotKey(this, PresserId::StartHotkey, HotkeyFlag::Control, kVkF1))
        ShowMessageBox(this, QStringLiteral("Hotkey 'Ctrl + F1' conflict!"));
    if (!RegisterHotKey(this, PresserId::StopHotkey, HotkeyFlag::Control, kVkF2))
        ShowMessageBox(this, QStringLiteral("Hotkey 'Ctrl + F2' conflict!"));
}

bool PresserWindow::OnCommand(int id) {
    switch (id) {
        case PresserId::Start:
            RunKeyPresses();
            return true;
        case PresserId::Stop:
            stopFlag_ = 1;
            return true;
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

bool PresserWindow::IsRunning() const {
    std::lock_guard<std::mutex> guard(lock_);
    return running_;
}

void PresserWindow::RunKeyPresses() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (running_) return;  // a Start during a run does nothing
        running_ = true;
    }
    if (keys_->currentIndex() < 0) {
        ShowMessageBox(this, QStringLiteral("Please select a key to press!"));
    } else {
        stopFlag_ = 0;
        SetRunControls(true);
        SaveKeySettings(CurrentSettings(), settingsFile_);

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

        EventLoopKeyPressEvents events;
        RunKeyPressLoop(params, stopFlag_, events);

        SetRunControls(false);
        UpdatePressModeControls();
    }
    std::lock_guard<std::mutex> guard(lock_);
    running_ = false;
}

void PresserWindow::SetRunControls(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{start_, delayEdit_, units_, keys_, alt_,
                                                      ctrl_, shift_, hold_, delay_}) {
        w->setEnabled(!running);
    }
    stop_->setEnabled(running);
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

void PresserWindow::OnHotkey(int id) {
    if (id == PresserId::StartHotkey) {
        // Started from the window's own loop; a run already active ignores it.
        QMetaObject::invokeMethod(
            this, [this] { OnCommand(PresserId::Start); }, Qt::QueuedConnection);
    } else if (id == PresserId::StopHotkey) {
        stopFlag_ = 1;
        ReleaseAfterStopHotkey(SelectedKeyVk());
    }
}

bool PresserWindow::event(QEvent* e) {
    if (e->type() == HotkeyEvent::EventType()) {
        OnHotkey(static_cast<HotkeyEvent*>(e)->id());
        return true;
    }
    return QDialog::event(e);
}

void PresserWindow::closeEvent(QCloseEvent* e) {
    stopFlag_ = 1;
    UnregisterHotKey(this, PresserId::StartHotkey);
    UnregisterHotKey(this, PresserId::StopHotkey);
    e->accept();
    QDialog::done(QDialog::Rejected);
}

void PresserWindow::keyPressEvent(QKeyEvent* e) {
    // Enter and Esc do not close the window.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void PresserWindow::reject() {}
