#include "frames/recorder/shutdown_dlg.h"

#include "frames/recorder/recorder_identity.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/shutdown.h"
#include "ui/control_ids.h"
#include "ui/dialog_style.h"
#include "ui/message_box.h"

namespace {

QString SecondsText(int seconds) {
    return QString::asprintf("%d seconds", seconds);
}

// Room around a button's text, so that the longest caption does not fill
// its button.
constexpr int kButtonPadding = 24;
constexpr int kButtonMinWidth = 88;

QPushButton* MakeButton(QWidget* parent, const QString& text, int id) {
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    // Neither button is the default, so Enter presses neither of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    const int textWidth = button->fontMetrics().horizontalAdvance(text);
    button->setMinimumWidth(std::max(kButtonMinWidth, textWidth + 2 * kButtonPadding));
    button->setMinimumHeight(28);
    return button;
}

}  // namespace

CShutdownDlg::CShutdownDlg(QWidget* parent)
    : CShutdownDlg(parent, {Identity().shutdownPrompt, Identity().shutdownImmediateId}) {}

CShutdownDlg::CShutdownDlg(QWidget* parent, const ShutdownDlgVariant& variant) : QDialog(parent) {
    setWindowTitle("Shutdown Computer");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(246, 246, 246));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* prompt = new QLabel(variant.prompt, this);
    countdown_ = new QLabel(this);
    countdown_->setAlignment(Qt::AlignCenter);
    SetControlId(countdown_, kCountdownLineId);
    QPushButton* immediate = MakeButton(this, "Shutdown Immediate", variant.immediateId);
    QPushButton* cancel = MakeButton(this, "Cancel", kCancelId);
    connect(immediate, &QPushButton::clicked, this, &CShutdownDlg::ShutdownNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(immediate);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(prompt);
    layout->addWidget(countdown_);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    MakeFixedSizeDialog(this);

    secondsLeft_ = kStartSeconds;
    countdown_->setText(SecondsText(secondsLeft_));
    timerId_ = startTimer(1000);
}

CShutdownDlg::~CShutdownDlg() {
    StopTimer();
}

void CShutdownDlg::Tick() {
    if (timerId_ == 0) return;
    --secondsLeft_;
    if (secondsLeft_ > 0) {
        countdown_->setText(SecondsText(secondsLeft_));
        return;
    }
    StartShutdown();
}

void CShutdownDlg::ShutdownNow() {
    StartShutdown();
}

void CShutdownDlg::StartShutdown() {
    StopTimer();
    countdown_->setText("Shutting down...");
    // Painted before the request, which may take a moment to be answered.
    countdown_->repaint();
    QString reason;
    if (ShutDownComputer(&reason)) return;
    // Refused or failed: said with the system's reason, and the countdown
    // ends, so the run ends as after Cancel instead of waiting forever.
    ShowMessageBox(this, QStringLiteral("%1 could not shut down the computer.\n%2")
                             .arg(Identity().programName, reason));
    done(kShutdownFailed);
}

void CShutdownDlg::StopTimer() {
    if (timerId_ != 0) killTimer(timerId_);
    timerId_ = 0;
}

void CShutdownDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        Tick();
        return;
    }
    QDialog::timerEvent(event);
}

void CShutdownDlg::keyPressEvent(QKeyEvent* event) {
    // Enter does what Cancel does: without a default button it must not end
    // the dialog as if a shutdown had been started.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
