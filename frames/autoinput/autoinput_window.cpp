#include "frames/autoinput/autoinput_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "frames/autoinput/autoinput_about_dlg.h"
#include "frames/autoinput/autoinput_app.h"
#include "frames/shell/program_commands.h"
#include "frames/shell/program_start.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/hotkeys.h"
#include "platform/keys_up_wait.h"
#include "platform/profile.h"
#include "platform/shell_open.h"
#include "platform/thread_priority.h"
#include "platform/window_activation.h"
#include "resources/resources.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/hotkey_text.h"
#include "ui/menu_ex.h"
#include "ui/message_box.h"

AutoInputWindow::AutoInputWindow(const AutoInputIdentity& identity, QWidget* parent)
    : QDialog(parent), identity_(identity) {
    setWindowTitle(identity_.programName);
    retryHotkeys_.setInterval(3000);
    connect(&retryHotkeys_, &QTimer::timeout, this, &AutoInputWindow::RetryHotkeys);
    // The application's icon is set after the first paint, and the window
    // takes it then: decoding its pictures first would cost a look through
    // Qt's image plugins on the way to the window's first showing.
    if (!QGuiApplication::windowIcon().isNull()) setWindowIcon(ProgramWindowIcon(identity_));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (identity_.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    ApplyDialogStyle(this);
}

AutoInputWindow::~AutoInputWindow() {
    UnregisterHotkeys();
}

void AutoInputWindow::InitDialog() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 8, 10, 10);
    top->setSpacing(8);
    BuildMenu();

    start_ = new QPushButton(identity_.startText, this);
    SetControlId(start_, AutoInputCmd::Start);
    stop_ = new QPushButton(identity_.stopText, this);
    SetControlId(stop_, AutoInputCmd::Stop);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {start_, stop_}) {
        // Enter is not a command here: no button is a default one.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumHeight(30);
        buttons->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this, b] { OnCommand(ControlId(b)); });
    }
    top->addLayout(buttons);

    BuildBody(top);
    if (!DesktopLine().isEmpty()) {
        auto* desktop = new QLabel(DesktopLine(), this);
        desktop->setWordWrap(true);
        top->addWidget(desktop);
    }
    LoadSettings();
    AfterLoad();
    stop_->setEnabled(false);
    top->setSizeConstraint(QLayout::SetFixedSize);
    RegisterHotkeys();
}

void AutoInputWindow::BuildMenu() {
    const MenuTemplate menu = {
        MenuPopup(QStringLiteral("&File"),
                  {MenuCommand(AutoInputCmd::Exit, QStringLiteral("E&xit"))}),
        MenuPopup(QStringLiteral("&Help"),
                  {MenuCommand(AutoInputCmd::About, QStringLiteral("About")),
                   MenuCommand(AutoInputCmd::Update, QStringLiteral("Update")),
                   MenuCommand(AutoInputCmd::Help, QStringLiteral("Help"))}),
    };
    menu_ = std::make_unique<CMenuEx>(this);
    menu_->LoadMainMenu(menu);
    layout()->setMenuBar(menu_->MenuBar());
    connect(menu_.get(), &CMenuEx::Command, this, [this](int id) { OnCommand(id); });
    auto images = std::make_shared<CMenuImageList>(QSize(20, 20));
    images->AddFile(identity_.menuImagesResource);
    menu_->SetImageList(images);
    const int withImages[] = {AutoInputCmd::Help};
    menu_->SetImageIndexes(withImages, 1);
}

void AutoInputWindow::RegisterHotkeys() {
    const QString howTo =
        QStringLiteral(
            "%1's hotkeys are fixed: it takes the hotkey by itself as soon as the program that "
            "holds it lets it go (Fennick and Sapphel use the same ones). The buttons work "
            "meanwhile.")
            .arg(identity_.programName);
    struct Entry {
        int id;
        unsigned vk;
        bool* registered;
    };
    const Entry entries[] = {{kHotkeyStart, Vk::F1, &startRegistered_},
                             {kHotkeyStop, Vk::F2, &stopRegistered_}};
    for (const Entry& e : entries) {
        const HotkeyGrab grab = GrabHotkey(this, e.id, e.vk, HotkeyMod::Ctrl);
        *e.registered = grab == HotkeyGrab::Registered;
        if (!*e.registered)
            ShowMessageBox(this, HotkeyProblemText(grab, e.vk, HotkeyMod::Ctrl, howTo));
    }
    ShowHotkeyCaptions();
    if (!startRegistered_ || !stopRegistered_) retryHotkeys_.start();
}

void AutoInputWindow::RetryHotkeys() {
    if (!startRegistered_)
        startRegistered_ =
            GrabHotkey(this, kHotkeyStart, Vk::F1, HotkeyMod::Ctrl) == HotkeyGrab::Registered;
    if (!stopRegistered_)
        stopRegistered_ =
            GrabHotkey(this, kHotkeyStop, Vk::F2, HotkeyMod::Ctrl) == HotkeyGrab::Registered;
    ShowHotkeyCaptions();
    if (startRegistered_ && stopRegistered_) retryHotkeys_.stop();
}

void AutoInputWindow::ShowHotkeyCaptions() {
    start_->setText(
        CaptionWithHotkey(identity_.startText, Vk::F1, HotkeyMod::Ctrl, startRegistered_));
    stop_->setText(CaptionWithHotkey(identity_.stopText, Vk::F2, HotkeyMod::Ctrl, stopRegistered_));
}

void AutoInputWindow::UnregisterHotkeys() {
    retryHotkeys_.stop();
    UnregisterHotKey(this, kHotkeyStart);
    UnregisterHotKey(this, kHotkeyStop);
    startRegistered_ = false;
    stopRegistered_ = false;
}

bool AutoInputWindow::OnCommand(int id) {
    switch (id) {
        case AutoInputCmd::Start:
            StartCommand();
            return true;
        case AutoInputCmd::Stop:
            RequestStop();
            return true;
        case AutoInputCmd::Exit:
            CloseWindow();
            return true;
        case AutoInputCmd::About:
            ShowAbout();
            return true;
        case AutoInputCmd::Update:
            RunProgramUpdateCheck(this, identity_, AutoInputFolders());
            return true;
        case AutoInputCmd::Help:
            OpenProgramHelp(identity_, AutoInputFolders());
            return true;
        default:
            return OnProgramCommand(id);
    }
}

bool AutoInputWindow::OnProgramCommand(int) {
    return false;
}

bool AutoInputWindow::event(QEvent* e) {
    if (e->type() == HotkeyEvent::EventType()) {
        const int id = static_cast<HotkeyEvent*>(e)->id();
        if (id == kHotkeyStart) {
            // Through the event loop, as a posted command: a run already
            // active turns it into nothing.
            QMetaObject::invokeMethod(
                this, [this] { OnCommand(AutoInputCmd::Start); }, Qt::QueuedConnection);
        } else if (id == kHotkeyStop) {
            RequestStop();
            OnStopHotkey();
        }
        return true;
    }
    return QDialog::event(e);
}

// The run guard.

bool AutoInputWindow::TryBeginRun() {
    // The desktop's leave to inject, asked before the run starts; a Start
    // while the desktop is being asked does nothing.
    if (askingDesktop_ || IsRunning()) return false;
    askingDesktop_ = true;
    const SessionStart session = StartSessionAndWait({true, AutoInputFolders().dataFolder});
    askingDesktop_ = false;
    if (!session.ok) {
        ShowMessageBox(
            this,
            QStringLiteral("%1 cannot start: %2.").arg(identity_.programName, session.refusal));
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (running_) return false;
    running_ = 1;
    heldSession_ = std::make_unique<HeldInputSession>();
    // Waits end when they are due, not when the scheduler gets round to it
    // on a busy machine.
    EnterTimeCritical();
    return true;
}

void AutoInputWindow::EndRun() {
    std::lock_guard<std::mutex> guard(lock_);
    running_ = 0;
    heldSession_.reset();
    LeaveTimeCritical();
}

bool AutoInputWindow::IsRunning() {
    std::lock_guard<std::mutex> guard(lock_);
    return running_ != 0;
}

void AutoInputWindow::LetStartKeysGo() {
    WaitUntilKeysUp({Vk::Control, Vk::F1}, kKeysUpLimitUs, &stopFlag_);
}

void AutoInputWindow::WaitDuringRun(int64_t deadlineUs) {
    // A run behind its timeline acts at once, but still serves the window,
    // so Stop and Ctrl+F2 reach a run whose every tick overruns.
    if (deadlineUs <= NowUs()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    WaitWithEvents(deadlineUs, [this] { return stopFlag_ != 0; });
}

QRect AutoInputWindow::WindowRect() const {
    // Minimised, the window covers nothing: its rectangle lies off the
    // screen, so a point where its frame used to be is clicked.
    if (isMinimized()) return QRect(kMinimizedAt, kMinimizedAt, 160, 28);
    return frameGeometry();
}

bool AutoInputWindow::IsForeground() const {
    return isActiveWindow();
}

void AutoInputWindow::MinimizeWithoutActivating() {
    showMinimized();
}

void AutoInputWindow::BringToForeground() {
    if (isMinimized()) return;
    raise();
    // Asked for by the user's setting, so asked on the user's behalf: the
    // program's own request carries the time of the last event it saw, and
    // the window manager refuses it once the run's clicks have used another
    // window since.
    if (!ActivateWindowForUser(winId())) activateWindow();
}

// Help and about.

void AutoInputWindow::ShowAbout() {
    AutoInputAboutDlg dlg(identity_, this);
    dlg.exec();
}

// Keys and closing.

void AutoInputWindow::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            e->accept();  // neither OK nor Cancel: the window stays
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}

void AutoInputWindow::CloseWindow() {
    if (closing_) return;
    closing_ = true;
    RequestStop();
    UnregisterHotkeys();
    QDialog::reject();
}

void AutoInputWindow::reject() {
    CloseWindow();
}

void AutoInputWindow::closeEvent(QCloseEvent* e) {
    CloseWindow();
    e->accept();
}
