#include "frames/recorder/recorder_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/shell/program_commands.h"
#include "frames/shell/program_start.h"
#include "platform/scan_int.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/focus_button.h"
#include "ui/header_ctrl_cl.h"
#include "ui/menu_ex.h"
#include "ui/num_edit.h"
#include "ui/num_spin_ctrl.h"

namespace {

constexpr int kNumberMax = 10000000;

// A digits-only numeric field with its spin control against its right edge,
// as tall as the field: one control to the eye.
struct NumberPair {
    QLineEdit* field;
    QWidget* spin;
    QWidget* joined;  // the two in one box, for the layouts
};

NumberPair MakeNumber(QWidget* parent, int fieldId, int spinId, int lo, const QString& text) {
    auto* joined = new QWidget(parent);
    auto* field = new CNumEdit(joined);
    field->SetDigitsOnly(true);
    field->setText(text);
    field->setFixedWidth(64);
    SetControlId(field, fieldId);
    auto* spin = new CNumSpinCtrl(joined);
    spin->SetBuddy(field);
    spin->SetRange(float(lo), float(kNumberMax));
    spin->setFixedHeight(field->sizeHint().height());
    SetControlId(spin, spinId);
    auto* box = new QHBoxLayout(joined);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(field);
    box->addWidget(spin);
    return {field, spin, joined};
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (QWidget* w : widgets) row->addWidget(w);
    if (stretch) row->addStretch(1);
    return row;
}

// The first column's share of the library's width; the second takes the rest.
constexpr double kNameColumnShare = 0.25;

// The leading number of a field, as "%d" reads it; def when there is none.
int FieldNumber(const QLineEdit* field, int def) {
    return ScanInt(field->text()).value_or(def);
}

}  // namespace

RecorderWindow::RecorderWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Identity().programName);
    setObjectName(QStringLiteral("RecorderWindow"));
    ApplyDialogStyle(this);
    BuildControls();
    BuildMenu();
    SetUpLibraryMenu();
    // Column widths: a quarter of the list's client width for the names and
    // the program's share for the locations, once the layout has given the
    // list its size; shown, the locations take the rest of the width.
    layout()->activate();
    FitColumns();
    list_->setColumnWidth(1, int(list_->contentsRect().width() * Identity().locationColumnShare));
    ScanRecords();
}

void RecorderWindow::FitColumns() {
    // Before the list is first shown its viewport has not been laid out yet.
    const int client = list_->viewport()->testAttribute(Qt::WA_PendingResizeEvent)
                           ? list_->contentsRect().width()
                           : list_->viewport()->width();
    list_->setColumnWidth(0, int(client * kNameColumnShare));
}

bool RecorderWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == list_->viewport() && e->type() == QEvent::Resize) FitColumns();
    return QDialog::eventFilter(watched, e);
}

void RecorderWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog not moved by the program is placed anew on every show; the
    // window is hidden and shown for each recording and repeat, and would
    // jump (by the frame's size, the first time). Once shown, it stays
    // where it is, or where the user puts it.
    setAttribute(Qt::WA_Moved, true);
}

RecorderWindow::~RecorderWindow() = default;

CMenuEx* RecorderWindow::Menu() const {
    return menu_.get();
}

void RecorderWindow::BuildControls() {
    // Repeat mode.
    modeOnce_ = new QRadioButton(QStringLiteral("Repeat once"), this);
    SetControlId(modeOnce_, MainId::ModeOnce);
    modeTimes_ = new QRadioButton(QStringLiteral("Repeat"), this);
    SetControlId(modeTimes_, MainId::ModeTimes);
    modeForTime_ = new QRadioButton(QStringLiteral("Repeat for"), this);
    SetControlId(modeForTime_, MainId::ModeForTime);
    for (QAbstractButton* b : {modeOnce_, modeTimes_, modeForTime_}) {
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnCommand(ControlId(b)); });
    }
    modeOnce_->setChecked(true);

    const NumberPair count =
        MakeNumber(this, MainId::RepeatCount, MainId::RepeatCountSpin, 1, QStringLiteral("1"));
    repeatCount_ = count.field;
    spins_[0] = count.spin;
    const NumberPair dur =
        MakeNumber(this, MainId::DurationAmount, MainId::DurationSpin, 1, QStringLiteral("1"));
    duration_ = dur.field;
    spins_[1] = dur.spin;

    durationUnit_ = new QComboBox(this);
    SetControlId(durationUnit_, MainId::DurationUnit);
    const char* units[] = {"ms", "second", "minute", "hour"};
    for (int i = 0; i < 4; ++i) durationUnit_->insertItem(i, QString::fromLatin1(units[i]));
    durationUnit_->setCurrentIndex(2);

    QFrame* modeBox = MakeUntitledBox(this);
    auto* modeGrid = new QGridLayout(modeBox);
    modeGrid->setContentsMargins(13, 6, 13, 6);
    modeGrid->setHorizontalSpacing(6);
    modeGrid->addWidget(modeOnce_, 0, 0);
    modeGrid->addWidget(modeTimes_, 1, 0);
    modeGrid->addLayout(Row({count.joined, new QLabel(QStringLiteral("times"), this)}), 1, 1);
    modeGrid->addWidget(modeForTime_, 2, 0);
    modeGrid->addLayout(Row({dur.joined, durationUnit_, new QLabel(QStringLiteral("time"), this)}),
                        2, 1);
    modeGrid->setColumnStretch(1, 1);

    // Delay between repeats.
    delayOn_ = new QCheckBox(Identity().delayBoxText, this);
    SetControlId(delayOn_, MainId::DelayOn);
    connect(delayOn_, &QAbstractButton::clicked, this, [this] { OnCommand(MainId::DelayOn); });
    const NumberPair h =
        MakeNumber(this, MainId::DelayHours, MainId::DelayHoursSpin, 0, QStringLiteral("0"));
    const NumberPair m =
        MakeNumber(this, MainId::DelayMinutes, MainId::DelayMinutesSpin, 0, QStringLiteral("0"));
    const NumberPair s =
        MakeNumber(this, MainId::DelaySeconds, MainId::DelaySecondsSpin, 0, QStringLiteral("0"));
    delayHours_ = h.field;
    delayMinutes_ = m.field;
    delaySeconds_ = s.field;
    spins_[2] = h.spin;
    spins_[3] = m.spin;
    spins_[4] = s.spin;
    randomDelay_ =
        new QCheckBox(QStringLiteral("Delay a random time (delay 0 to the above time)"), this);
    SetControlId(randomDelay_, Identity().randomDelayBoxId);

    auto* delayBox = new QGroupBox(QStringLiteral("Delay time between two repeat"), this);
    auto* delayLayout = new QVBoxLayout(delayBox);
    delayLayout->addWidget(delayOn_);
    auto* delayRow = Row({h.joined, new QLabel(QStringLiteral("hour"), this)}, false);
    delayRow->addSpacing(12);
    delayRow->addWidget(m.joined);
    delayRow->addWidget(new QLabel(QStringLiteral("minute"), this));
    delayRow->addSpacing(12);
    delayRow->addWidget(s.joined);
    delayRow->addWidget(new QLabel(QStringLiteral("second"), this));
    delayRow->addStretch(1);
    delayLayout->addLayout(delayRow);
    delayLayout->addWidget(randomDelay_);

    // Speed.
    speed_ = new QSlider(Qt::Horizontal, this);
    SetControlId(speed_, MainId::Speed);
    speed_->setRange(0, 10);
    speed_->setValue(5);
    speed_->setTickPosition(QSlider::TicksBothSides);
    speed_->setTickInterval(1);
    speed_->setPageStep(1);
    auto* speedBox = new QGroupBox(QStringLiteral("Repeat Speed Setting"), this);
    auto* speedLayout = new QGridLayout(speedBox);
    speedLayout->addWidget(speed_, 0, 0, 1, 3);
    speedLayout->addWidget(new QLabel(QStringLiteral("Slow"), this), 1, 0, Qt::AlignLeft);
    speedLayout->addWidget(new QLabel(QStringLiteral("Normal"), this), 1, 1, Qt::AlignHCenter);
    speedLayout->addWidget(new QLabel(QStringLiteral("Fast"), this), 1, 2, Qt::AlignRight);

    // Options.
    shutdown_ = new QCheckBox(QStringLiteral("Shutdown computer when repeating finished"), this);
    SetControlId(shutdown_, Identity().shutdownBoxId);
    QFrame* optionBox = MakeUntitledBox(this);
    auto* optionLayout = new QVBoxLayout(optionBox);
    optionLayout->setContentsMargins(13, 6, 13, 6);
    optionLayout->addWidget(shutdown_);
    if (Identity().activateAndOptimizeBoxes) {
        noActivate_ = new QCheckBox(
            QStringLiteral("Do not activate this window when repeating stopped"), this);
        SetControlId(noActivate_, MainId::NoActivate);
        optimize_ = new QCheckBox(QStringLiteral("Optimize repeating speed (Uncheck this if you "
                                                 "want the mouse movement to be smoother)"),
                                  this);
        SetControlId(optimize_, MainId::Optimize);
        optimize_->setChecked(true);
        optionLayout->addWidget(noActivate_);
        optionLayout->addWidget(optimize_);
    }

    // Commands.
    // Enter in a field starts nothing: no button is a default one.
    auto* record = new CFocusButton(QStringLiteral("Record"), this);
    record->setDefault(false);
    record->setAutoDefault(false);
    recordButton_ = record;
    SetControlId(recordButton_, MainId::Record);
    auto* repeat = new CFocusButton(QStringLiteral("Repeat"), this);
    repeat->setAutoDefault(false);
    repeatButton_ = repeat;
    SetControlId(repeatButton_, MainId::Repeat);
    for (QAbstractButton* b : {recordButton_, repeatButton_}) {
        b->setMinimumSize(150, 32);
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnCommand(ControlId(b)); });
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(recordButton_);
    buttons->addSpacing(24);
    buttons->addWidget(repeatButton_);
    buttons->addStretch(1);

    // Record library.
    list_ = new QTreeWidget(this);
    SetControlId(list_, MainId::Library);
    list_->setHeader(new CHeaderCtrlCl(list_));
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Record Name"), QStringLiteral("Record Location")});
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The second column reaches the list's right edge, so the header shows
    // no empty section beyond it; the widths follow the list's (eventFilter).
    list_->header()->setStretchLastSection(true);
    list_->viewport()->installEventFilter(this);
    list_->setMinimumHeight(140);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (SelectedRecord() >= 0) OnRepeatCommand();
    });

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 8, 10, 10);
    top->setSpacing(8);
    top->addWidget(modeBox);
    top->addWidget(delayBox);
    top->addWidget(speedBox);
    top->addWidget(optionBox);
    top->addLayout(buttons);
    top->addWidget(list_, 1);
    if (!DesktopLine().isEmpty()) {
        auto* desktop = new QLabel(DesktopLine(), this);
        desktop->setWordWrap(true);
        top->addWidget(desktop);
    }

    resize(560, 640);
}

void RecorderWindow::BuildMenu() {
    // The menu bar: File, Edit, Tools and Help, and in the full menu Upgrade.
    // File and Edit are the same in both.
    const auto file =
        MenuPopup(QStringLiteral("&File"),
                  {MenuCommand(MainCmd::Open, QStringLiteral("&Open")),
                   MenuCommand(MainCmd::Record, QStringLiteral("Re&cord")),
                   MenuCommand(MainCmd::Repeat, QStringLiteral("&Repeat")), MenuSeparator(),
                   MenuCommand(MainCmd::Exit, QStringLiteral("&Exit"))});
    const auto edit =
        MenuPopup(QStringLiteral("&Edit"),
                  {MenuCommand(MainCmd::EditRecord, QStringLiteral("Edit Record")),
                   MenuCommand(MainCmd::DeleteRecord, QStringLiteral("Delete Record")),
                   MenuCommand(MainCmd::EditEvents, QStringLiteral("Edit Events"))});
    const MenuTemplate compact = {
        file,
        edit,
        MenuPopup(QStringLiteral("&Tools"),
                  {MenuCommand(MainCmd::Fennick, QStringLiteral("Fennick")),
                   MenuCommand(MainCmd::Options, QStringLiteral("&Options"))}),
        MenuPopup(QStringLiteral("&Help"),
                  {MenuCommand(MainCmd::HelpAbout, QStringLiteral("About")),
                   MenuCommand(MainCmd::Update, QStringLiteral("Update")),
                   MenuCommand(MainCmd::CompactUpgrade, QStringLiteral("Upgrade")),
                   MenuCommand(MainCmd::Help, QStringLiteral("Help"))}),
    };
    const MenuTemplate full = {
        file,
        edit,
        MenuPopup(QStringLiteral("&Tools"),
                  {MenuCommand(MainCmd::Fennick, QStringLiteral("Fennick")),
                   MenuCommand(MainCmd::Corvane, QStringLiteral("Corvane")),
                   MenuCommand(MainCmd::Sapphel, QStringLiteral("Sapphel")),
                   MenuCommand(MainCmd::Tessary, QStringLiteral("Tessary")), MenuSeparator(),
                   MenuCommand(MainCmd::Options, QStringLiteral("&Options"))}),
        MenuPopup(QStringLiteral("&Help"),
                  {MenuCommand(MainCmd::Help, QStringLiteral("Help")),
                   MenuCommand(MainCmd::Update, QStringLiteral("Update")), MenuSeparator(),
                   MenuCommand(MainCmd::HelpAbout, QStringLiteral("About"))}),
        MenuCommand(MainCmd::Upgrade, QStringLiteral("Upgrade")),
    };
    menu_ = std::make_unique<CMenuEx>(this);
    menu_->LoadMainMenu(Identity().menu == RecorderMenu::Compact ? compact : full);
    // A sibling program that is not installed beside this one is not offered.
    const struct {
        int id;
        const char* executable;
    } tools[] = {{MainCmd::Fennick, "fennick"},
                 {MainCmd::Corvane, "corvane"},
                 {MainCmd::Sapphel, "sapphel"},
                 {MainCmd::Tessary, "tessary"}};
    for (const auto& t : tools) {
        if (Identity().menu == RecorderMenu::Compact && t.id != MainCmd::Fennick) continue;
        QAction* item = menu_->FindCommand(t.id);
        const QFileInfo installed(Folders().programFolder + u'/' + QLatin1String(t.executable));
        if (item && !(installed.isFile() && installed.isExecutable())) item->setVisible(false);
    }
    layout()->setMenuBar(menu_->MenuBar());
    connect(menu_.get(), &CMenuEx::Command, this, [this](int id) { OnCommand(id); });
    // The menu images; image 0 is the Help item's.
    auto images = std::make_shared<CMenuImageList>(QSize(20, 20));
    images->AddFile(Identity().menuImagesResource);
    menu_->SetImageList(images);
    const int withImages[] = {MainCmd::Help};
    menu_->SetImageIndexes(withImages, 1);
}

void RecorderWindow::InitDialog() {
    LoadRepeatOptions();
    FinishInit();
}

void RecorderWindow::FinishInit() {
    UpdateModeControls();
    UpdateDelayControls();
    RegisterMainHotkeys();
}

bool RecorderWindow::OnCommand(int id) {
    // The compact menu has no sibling items but Fennick; its Upgrade item
    // takes the id the full menu gives Tessary.
    if (Identity().menu == RecorderMenu::Compact) {
        switch (id) {
            case MainCmd::CompactUpgrade:
                ShowUpgrade();
                return true;
            case MainCmd::Corvane:
            case MainCmd::Sapphel:
            case MainCmd::Upgrade:
                return false;
            default:
                break;
        }
    }
    switch (id) {
        case MainCmd::Record:
            RecordCommand();
            return true;
        case MainCmd::Repeat:
            OnRepeatCommand();
            return true;
        case MainCmd::Open:
            OpenRecordFile();
            return true;
        case MainCmd::Exit:
            close();
            return true;
        case MainCmd::EditRecord:
            EditRecord();
            return true;
        case MainCmd::DeleteRecord:
            DeleteRecord();
            return true;
        case MainCmd::EditEvents:
            EditEvents();
            return true;
        case MainCmd::Fennick:
            StartTool(QStringLiteral("fennick"));
            return true;
        case MainCmd::Corvane:
            StartTool(QStringLiteral("corvane"));
            return true;
        case MainCmd::Sapphel:
            StartTool(QStringLiteral("sapphel"));
            return true;
        case MainCmd::Tessary:
            StartTool(QStringLiteral("tessary"));
            return true;
        case MainCmd::About:
        case MainCmd::HelpAbout:
            ShowAbout();
            return true;
        case MainCmd::Help:
            OpenProgramHelp(Identity(), Folders());
            return true;
        case MainCmd::Update:
            RunProgramUpdateCheck(this, Identity(), Folders());
            return true;
        case MainCmd::Upgrade:
            ShowUpgrade();
            return true;
        case MainCmd::Options:
            ShowOptions();
            return true;
        case MainId::ModeOnce:
        case MainId::ModeTimes:
        case MainId::ModeForTime:
            UpdateModeControls();
            return true;
        case MainId::DelayOn:
            UpdateDelayControls();
            return true;
        default:
            return false;
    }
}

void RecorderWindow::OnRepeatCommand() {
    if (!invisible_) {
        raise();
        activateWindow();
    }
    StartRepeat();
    CmdLine().commandLineRun = false;
}

void RecorderWindow::UpdateModeControls() {
    const bool times = modeTimes_->isChecked();
    const bool forTime = modeForTime_->isChecked();
    repeatCount_->setEnabled(times);
    spins_[0]->setEnabled(times);
    duration_->setEnabled(forTime);
    spins_[1]->setEnabled(forTime);
    durationUnit_->setEnabled(forTime);
}

void RecorderWindow::UpdateDelayControls() {
    const bool on = delayOn_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(delayHours_), static_cast<QWidget*>(delayMinutes_),
                       static_cast<QWidget*>(delaySeconds_), static_cast<QWidget*>(randomDelay_),
                       spins_[2], spins_[3], spins_[4]}) {
        w->setEnabled(on);
    }
}

// Values of the repeat controls.

RepeatSettings RecorderWindow::GetRepeatSettings() const {
    RepeatSettings s;
    s.mode = modeTimes_->isChecked()     ? RepeatMode::Times
             : modeForTime_->isChecked() ? RepeatMode::ForTime
                                         : RepeatMode::Once;
    s.count = uint32_t(FieldNumber(repeatCount_, 1));
    s.duration = uint32_t(FieldNumber(duration_, 1));
    s.durationUnit = DurationUnitFromIndex(durationUnit_->currentIndex());
    s.delayOn = delayOn_->isChecked();
    s.delayHours = FieldNumber(delayHours_, 0);
    s.delayMinutes = FieldNumber(delayMinutes_, 0);
    s.delaySeconds = FieldNumber(delaySeconds_, 0);
    s.randomDelay = randomDelay_->isChecked();
    s.speed = speed_->value();
    // Without the two boxes: every move played, the window brought back.
    s.optimize = optimize_ && optimize_->isChecked();
    s.shutdown = shutdown_->isChecked();
    s.noActivate = noActivate_ && noActivate_->isChecked();
    return s;
}

void RecorderWindow::SetRepeatMode(RepeatMode mode) {
    SetModeButtons(mode == RepeatMode::Once, mode == RepeatMode::Times,
                   mode == RepeatMode::ForTime);
}

// The three buttons are one exclusive group for the user; the program may
// also leave all three clear (a settings file naming no mode), which the
// group's exclusivity alone would refuse.
void RecorderWindow::SetModeButtons(bool once, bool times, bool forTime) {
    const bool states[] = {once, times, forTime};
    QAbstractButton* buttons[] = {modeOnce_, modeTimes_, modeForTime_};
    for (QAbstractButton* b : buttons) b->setAutoExclusive(false);
    for (int i = 0; i < 3; ++i) buttons[i]->setChecked(states[i]);
    for (QAbstractButton* b : buttons) b->setAutoExclusive(true);
}

void RecorderWindow::SetRepeatCount(int n) {
    repeatCount_->setText(QString::number(n));
}

void RecorderWindow::SetDuration(int n, DurationUnit unit) {
    duration_->setText(QString::number(n));
    durationUnit_->setCurrentIndex(int(unit));
}

void RecorderWindow::SetDelay(int hours, int minutes, int seconds) {
    delayHours_->setText(QString::number(hours));
    delayMinutes_->setText(QString::number(minutes));
    delaySeconds_->setText(QString::number(seconds));
    delayOn_->setChecked(true);
    UpdateDelayControls();
}

void RecorderWindow::SetSpeed(int speed) {
    speed_->setValue(speed);
}

void RecorderWindow::SetInvisible(bool invisible) {
    invisible_ = invisible;
    setAttribute(Qt::WA_DontShowOnScreen, invisible);
    if (invisible) setWindowFlag(Qt::Tool, true);
}

// Closing.

void RecorderWindow::CloseWindow() {
    if (closing_) return;
    // Ends a recording or a repeat in progress.
    if (runFlags_) runFlags_->Stop = 1;
    if (runs_ > 0) {
        closeRequested_ = true;
        return;
    }
    closing_ = true;
    UnregisterMainHotkeys();
    // Only hiding a visible dialog ends its modal loop: a hidden window is
    // first made visible again, without appearing on the screen.
    if (!isVisible()) {
        setAttribute(Qt::WA_DontShowOnScreen, true);
        QWidget::setVisible(true);
    }
    QDialog::reject();
}

void RecorderWindow::reject() {
    CloseWindow();
}

void RecorderWindow::keyPressEvent(QKeyEvent* e) {
    // Escape does not end the program, nor Enter start a command: the close
    // box and File > Exit end it.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void RecorderWindow::closeEvent(QCloseEvent* e) {
    CloseWindow();
    // During a run the window closes once the run is over.
    if (closing_) {
        e->accept();
    } else {
        e->ignore();
    }
}

RecorderWindow::RunScope::RunScope(RecorderWindow* window)
    : window_(window), outer_(window->runFlags_) {
    ++window_->runs_;
}

void RecorderWindow::RunScope::Stops(RunFlags* flags) {
    window_->runFlags_ = flags;
}

RecorderWindow::RunScope::~RunScope() {
    window_->runFlags_ = outer_;
    if (--window_->runs_ > 0 || !window_->closeRequested_) return;
    window_->closeRequested_ = false;
    window_->CloseWindow();
}

// A dialog of this window that was open while a recording or a repeat hid
// the window and showed it again (a hotkey started it from inside the dialog,
// the save dialog of Edit Record, say) is left below the window, which then
// no longer waits for it: the dialog is hidden from the user while its
// command is still pending. Once the window is active again, such a dialog is
// shown anew, on top, blocking the window as before.
void RecorderWindow::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow() || invisible_) return;
    QMetaObject::invokeMethod(
        this, [this] { RestoreOwnModalDialogs(); }, Qt::QueuedConnection);
}

bool RecorderWindow::OwnsWindow(const QWidget* w) const {
    for (const QWidget* owner = w ? w->parentWidget() : nullptr; owner;
         owner = owner->parentWidget()) {
        if (owner == this) return true;
    }
    return false;
}

void RecorderWindow::RestoreOwnModalDialogs() {
    if (!isVisible() || isMinimized() || QApplication::activeModalWidget() != this) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !w->isModal() || !OwnsWindow(w)) continue;
        // Past QDialog, whose hiding would end the dialog's loop.
        w->QWidget::setVisible(false);
        w->QWidget::setVisible(true);
        w->activateWindow();
    }
}
