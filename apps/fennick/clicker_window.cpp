#include "apps/fennick/clicker_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "apps/fennick/point_capture.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/scan_int.h"
#include "ui/control_ids.h"
#include "ui/hover_bitmap_button.h"
#include "ui/num_edit.h"

const AutoInputIdentity& FennickIdentity() {
    static const AutoInputIdentity identity = [] {
        AutoInputIdentity id;
        id.programName = QStringLiteral("Fennick");
        id.dataFolderName = id.programName;
        id.lockName = QStringLiteral("Velquin_Fennick_eiogk02f");
        id.socketName = QStringLiteral("VelquinFennick_BMIRO3T2");
        id.iconResource = QStringLiteral(":/fennick/icon128.png");
        id.menuImagesResource = QStringLiteral(":/fennick/menu131.png");
        id.displayAction = QStringLiteral("click");
        id.capturesInput = false;  // injects only
        // Its own page: what Fennick does, its hotkeys and settings.
        // Help > Update compares the Orrindel installed beside it.
        id.updateComparedProgram = QStringLiteral("orrindel");
        id.restoreOnActivate = false;
        id.helpPage = QStringLiteral("/help-Fennick.html");
        id.startText = QStringLiteral("Start");  // with its hotkey while registered
        id.stopText = QStringLiteral("Stop");
        id.minimizeBox = false;
        return id;
    }();
    return identity;
}

namespace {

std::optional<DecodedImage> LoadImage(const char* name) {
    return DecodePng(AutoInputFolders().programFolder + QStringLiteral("/images/") +
                     QLatin1String(name));
}

QLineEdit* MakeDigitsEdit(QWidget* parent, int id, int width) {
    auto* edit = new CNumEdit(parent);
    edit->SetDigitsOnly(true);
    edit->setFixedWidth(width);
    SetControlId(edit, id);
    return edit;
}

QComboBox* MakeList(QWidget* parent, int id, std::initializer_list<const char*> items) {
    auto* list = new QComboBox(parent);
    int i = 0;
    for (const char* item : items) list->insertItem(i++, QString::fromLatin1(item));
    list->setCurrentIndex(0);
    SetControlId(list, id);
    return list;
}

// Room each side of a push button's caption.
constexpr int kButtonTextRoom = 12;

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

}  // namespace

const std::optional<DecodedImage>& ViewPositionImage() {
    static const std::optional<DecodedImage> image = LoadImage("view_pos.png");
    return image;
}

const std::optional<DecodedImage>& ViewPositionDisabledImage() {
    static const std::optional<DecodedImage> image = LoadImage("view_pos_dis.png");
    return image;
}

ClickerWindow::ClickerWindow(QWidget* parent) : AutoInputWindow(FennickIdentity(), parent) {
    setObjectName(QStringLiteral("ClickerWindow"));
    // Both pictures are read when the first window is made.
    ViewPositionImage();
    ViewPositionDisabledImage();
}

ClickerWindow::~ClickerWindow() = default;

void ClickerWindow::BuildBody(QVBoxLayout* body) {
    // Click Count.
    countMode_ = new QRadioButton(QStringLiteral("Click"), this);
    SetControlId(countMode_, ClickerId::CountMode);
    count_ = MakeDigitsEdit(this, ClickerId::Count, 70);
    timeMode_ = new QRadioButton(QStringLiteral("Click for"), this);
    SetControlId(timeMode_, ClickerId::TimeMode);
    duration_ = MakeDigitsEdit(this, ClickerId::Duration, 70);
    timeUnit_ = MakeList(this, ClickerId::TimeUnit, {"ms", "second", "minute", "hour"});
    auto* countBox = new QGroupBox(QStringLiteral("Click Count"), this);
    auto* countGrid = new QGridLayout(countBox);
    countGrid->addWidget(countMode_, 0, 0);
    countGrid->addLayout(Row({count_, new QLabel(QStringLiteral("times"), this)}), 0, 1);
    countGrid->addWidget(timeMode_, 1, 0);
    countGrid->addLayout(Row({duration_, timeUnit_, new QLabel(QStringLiteral("time"), this)}), 1,
                         1);
    countGrid->setColumnStretch(1, 1);

    // Click Options.
    interval_ = MakeDigitsEdit(this, ClickerId::Interval, 70);
    mouse_ = MakeList(this, ClickerId::Mouse, {"Left Button", "Middle Button", "Right Button"});
    action_ = MakeList(this, ClickerId::Action,
                       {"Single Click", "Double Click", "Button Down", "Button Up"});
    auto* optionBox = new QGroupBox(QStringLiteral("Click Options"), this);
    auto* optionGrid = new QGridLayout(optionBox);
    optionGrid->addWidget(new QLabel(QStringLiteral("Click Interval:"), this), 0, 0);
    optionGrid->addLayout(Row({interval_, new QLabel(QStringLiteral("ms"), this)}), 0, 1);
    optionGrid->addWidget(new QLabel(QStringLiteral("Mouse:"), this), 1, 0);
    optionGrid->addLayout(Row({mouse_}), 1, 1);
    optionGrid->addWidget(new QLabel(QStringLiteral("Action:"), this), 2, 0);
    optionGrid->addLayout(Row({action_}), 2, 1);
    optionGrid->setColumnStretch(1, 1);

    // Click Point, with the point's own group inside.
    cursorMode_ = new QRadioButton(QStringLiteral("Click where the mouse is "), this);
    SetControlId(cursorMode_, ClickerId::CursorMode);
    fixedMode_ = new QRadioButton(QStringLiteral("Click on a fixed point"), this);
    SetControlId(fixedMode_, ClickerId::FixedMode);
    auto* capture = new QPushButton(QStringLiteral("Start Capture"), this);
    capture->setAutoDefault(false);
    // The style's own size leaves the caption touching the frame.
    capture->setMinimumWidth(capture->fontMetrics().horizontalAdvance(capture->text()) +
                             2 * kButtonTextRoom);
    captureButton_ = capture;
    SetControlId(captureButton_, ClickerId::Capture);
    auto* hint = new QLabel(QStringLiteral("Press Any Key To Stop Capture"), this);
    SetControlId(hint, ClickerId::CaptureHint);
    fixedX_ = MakeDigitsEdit(this, ClickerId::FixedX, 60);
    fixedY_ = MakeDigitsEdit(this, ClickerId::FixedY, 60);
    viewPosition_ = new CHoverBitmapButton(this);
    viewPosition_->setAutoDefault(false);
    SetControlId(viewPosition_, ClickerId::ViewPosition);
    viewPosition_->SetBackgroundColors(QColor(246, 246, 246), QColor(128, 168, 128));
    viewPosition_->setToolTip(QStringLiteral("View mouse position"));
    if (const auto& image = ViewPositionImage()) {
        viewPosition_->SetPicture(*image);
        viewPosition_->setFixedSize(image->width + 2, image->height + 2);
    } else {
        viewPosition_->setFixedSize(22, 22);
    }
    moveToFixed_ = new QCheckBox(QStringLiteral("Move mouse to the fixed point"), this);
    SetControlId(moveToFixed_, ClickerId::MoveToFixed);

    auto* pointBox = new QGroupBox(QStringLiteral("Specify click point"), this);
    auto* pointLayout = new QVBoxLayout(pointBox);
    pointLayout->addLayout(Row({captureButton_, hint}));
    pointLayout->addLayout(Row({new QLabel(QStringLiteral("X:"), this), fixedX_,
                                new QLabel(QStringLiteral("Y:"), this), fixedY_, viewPosition_}));
    pointLayout->addWidget(moveToFixed_);
    auto* clickPointBox = new QGroupBox(QStringLiteral("Click Point"), this);
    auto* clickPointLayout = new QVBoxLayout(clickPointBox);
    clickPointLayout->addWidget(cursorMode_);
    clickPointLayout->addWidget(fixedMode_);
    clickPointLayout->addWidget(pointBox);

    noActivate_ = new QCheckBox(QStringLiteral("Do not activate Fennick when click stopped"), this);
    SetControlId(noActivate_, ClickerId::NoActivate);

    body->addWidget(countBox);
    body->addWidget(optionBox);
    body->addWidget(clickPointBox);
    body->addWidget(noActivate_);

    for (QAbstractButton* b : {countMode_, timeMode_, cursorMode_, fixedMode_, captureButton_,
                               static_cast<QAbstractButton*>(viewPosition_), noActivate_}) {
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnCommand(ControlId(b)); });
    }

    capture_ = new PointCapture(this, [this](QPoint p) {
        fixedX_->setText(QString::number(p.x()));
        fixedY_->setText(QString::number(p.y()));
    });
}

void ClickerWindow::LoadSettings() {
    LoadClickSettings();
}

void ClickerWindow::AfterLoad() {
    UpdateCountControls();
    UpdateClickPointControls();
}

bool ClickerWindow::OnProgramCommand(int id) {
    switch (id) {
        case ClickerId::Capture:
            capture_->Start();
            return true;
        case ClickerId::ViewPosition:
            ViewMousePosition();
            return true;
        case ClickerId::CursorMode:
        case ClickerId::FixedMode:
            UpdateClickPointControls();
            return true;
        case ClickerId::CountMode:
        case ClickerId::TimeMode:
            UpdateCountControls();
            return true;
        case ClickerId::NoActivate:
            return true;
        default:
            return false;
    }
}

// Enabling rules.

void ClickerWindow::UpdateClickPointControls() {
    const bool fixed = !cursorMode_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(captureButton_), static_cast<QWidget*>(fixedX_),
                       static_cast<QWidget*>(fixedY_), static_cast<QWidget*>(moveToFixed_),
                       static_cast<QWidget*>(viewPosition_)}) {
        w->setEnabled(fixed);
    }
    // A picture that failed to load is not set: the button keeps its last.
    if (const auto& image = fixed ? ViewPositionImage() : ViewPositionDisabledImage())
        viewPosition_->SetPicture(*image);
    viewPosition_->update();
}

void ClickerWindow::UpdateCountControls() {
    const bool count = countMode_->isChecked();
    count_->setEnabled(count);
    duration_->setEnabled(!count);
    timeUnit_->setEnabled(!count);
}

// The two radio pairs are each one exclusive group for the user; loading
// may also leave both of a pair clear, which exclusivity alone would refuse.
void ClickerWindow::SetClickPointRadios(bool cursor, bool fixed) {
    cursorMode_->setAutoExclusive(false);
    fixedMode_->setAutoExclusive(false);
    cursorMode_->setChecked(cursor);
    fixedMode_->setChecked(fixed);
    cursorMode_->setAutoExclusive(true);
    fixedMode_->setAutoExclusive(true);
}

void ClickerWindow::SetCountRadios(bool count) {
    (count ? countMode_ : timeMode_)->setChecked(true);
}

// View mouse position: 0 is a valid coordinate here.
void ClickerWindow::ViewMousePosition() {
    int x = ScanInt(fixedX_->text()).value_or(-1);
    if (x < 0) {
        fixedX_->setText(QStringLiteral("1000"));
        x = 1000;
    }
    int y = ScanInt(fixedY_->text()).value_or(-1);
    if (y < 0) {
        fixedY_->setText(QStringLiteral("500"));
        y = 500;
    }
    Input().MovePointer(QPoint(x, y));
}

ClickControls ClickerWindow::Controls() const {
    ClickControls c;
    c.interval = interval_->text();
    c.count = count_->text();
    c.duration = duration_->text();
    c.fixedX = fixedX_->text();
    c.fixedY = fixedY_->text();
    c.durationUnit = timeUnit_->currentIndex();
    c.button = mouse_->currentIndex();
    c.action = action_->currentIndex();
    c.cursorMode = cursorMode_->isChecked();
    c.countMode = countMode_->isChecked();
    c.moveToFixedPoint = moveToFixed_->isChecked();
    c.noActivate = noActivate_->isChecked();
    return c;
}

// The click run.

namespace {

// The run's view of the window it runs for.
class WindowHost : public ClickRunHost {
  public:
    explicit WindowHost(AutoInputWindow* window) : window_(window) {}
    QRect WindowRect() override { return window_->WindowRect(); }
    bool WindowIsForeground() override { return window_->IsForeground(); }
    void WaitUntil(int64_t deadlineUs) override { window_->WaitDuringRun(deadlineUs); }
    bool StopRequested() override { return window_->StopRequested(); }
    int64_t WallSeconds() override { return ::WallSeconds(); }

  private:
    AutoInputWindow* window_;
};

}  // namespace

void ClickerWindow::StartCommand() {
    RunClicks();
}

void ClickerWindow::SetRunControlsEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(StartButton()), static_cast<QWidget*>(noActivate_),
                       static_cast<QWidget*>(countMode_), static_cast<QWidget*>(timeMode_),
                       static_cast<QWidget*>(count_), static_cast<QWidget*>(interval_),
                       static_cast<QWidget*>(mouse_), static_cast<QWidget*>(action_),
                       static_cast<QWidget*>(cursorMode_), static_cast<QWidget*>(fixedMode_)}) {
        w->setEnabled(enabled);
    }
    StopButton()->setEnabled(!enabled);
}

void ClickerWindow::RunClicks() {
    if (!TryBeginRun()) return;  // a Start during a run does nothing
    ClearStop();
    SetRunControlsEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(captureButton_), static_cast<QWidget*>(fixedX_),
                       static_cast<QWidget*>(fixedY_), static_cast<QWidget*>(moveToFixed_)}) {
        w->setEnabled(false);
    }
    SaveClickSettings();
    const ClickControls controls = Controls();
    if (controls.noActivate) MinimizeWithoutActivating();

    ClickWriteBacks writeBacks;
    const ClickRunParameters params = ResolveClickRun(controls, ::WallSeconds(), &writeBacks);
    if (writeBacks.interval) interval_->setText(*writeBacks.interval);
    if (writeBacks.fixedX) fixedX_->setText(*writeBacks.fixedX);
    if (writeBacks.fixedY) fixedY_->setText(*writeBacks.fixedY);

    WindowHost host(this);
    LetStartKeysGo();
    RunClickLoop(params, host);

    SetRunControlsEnabled(true);
    UpdateClickPointControls();
    EndRun();
    if (params.activateAtEnd) BringToForeground();
}
