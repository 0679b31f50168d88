#include "ui/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include "platform/program_info.h"

#include <utility>

namespace {

// Set once the program is asked to end: no box is shown any more.
bool g_quitting = false;

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

QString& DefaultCaption() {
    static QString caption;
    return caption;
}

MbAnswer DefaultAnswer(MbButtons buttons) {
    return buttons == MbButtons::YesNo
               ? MbAnswer::No
               : (buttons == MbButtons::Ok ? MbAnswer::Ok : MbAnswer::Cancel);
}

}  // namespace

QString WithBreakChances(const QString& text) {
    constexpr QChar kZeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / kLongestUnbrokenRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        if (c.isSpace() || c == u'/' || c == u'-' || c == kZeroWidthSpace) {
            run = 0;
        } else if (!c.isHighSurrogate() && ++run >= kLongestUnbrokenRun) {
            out += kZeroWidthSpace;
            run = 0;
        }
    }
    return out;
}

void SetDefaultMessageBoxCaption(const QString& caption) {
    DefaultCaption() = caption;
}

namespace {

QString CaptionOr(const QString& caption) {
    if (!caption.isEmpty()) return caption;
    return DefaultCaption().isEmpty() ? QApplication::applicationName() : DefaultCaption();
}

MbAnswer ShowRequest(QWidget* parent, const MessageBoxRequest& request) {
    if (Handler()) return Handler()(request);
    const QString& text = request.text;
    const MbIcon icon = request.icon;
    const MbButtons buttons = request.buttons;
    if (g_quitting) return DefaultAnswer(buttons == MbButtons::Ok ? MbButtons::OkCancel : buttons);

    QMessageBox box(parent);
    box.setWindowTitle(request.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(WithBreakChances(text));
    switch (icon) {
        case MbIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MbIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MbIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MbIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MbIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    switch (buttons) {
        case MbButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MbButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MbButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MbButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    if (request.closeAfterMs > 0)
        QTimer::singleShot(request.closeAfterMs, &box, [&box] { box.done(QMessageBox::Ok); });
    switch (box.exec()) {
        case QMessageBox::Ok:
            return MbAnswer::Ok;
        case QMessageBox::Yes:
            return MbAnswer::Yes;
        case QMessageBox::No:
            return MbAnswer::No;
        case QMessageBox::Cancel:
            return MbAnswer::Cancel;
        default:
            return DefaultAnswer(buttons == MbButtons::Ok ? MbButtons::OkCancel : buttons);
    }
}

}  // namespace

MbAnswer ShowMessageBox(QWidget* parent, const QString& text, MbButtons buttons, MbIcon icon,
                        const QString& caption) {
    return ShowRequest(parent, {text, CaptionOr(caption), buttons, icon});
}

MbAnswer ShowClosingMessageBox(QWidget* parent, const QString& text, int closeAfterMs,
                               MbIcon icon) {
    return ShowRequest(parent, {text, CaptionOr(QString()), MbButtons::Ok, icon, closeAfterMs});
}

bool ShowNoticeWithoutWaiting(const QString& text, MbIcon icon) {
    const MessageBoxRequest request{text, CaptionOr(QString()), MbButtons::Ok, icon,
                                    kUnattendedBoxMs};
    if (Handler()) {
        Handler()(request);
        return true;
    }
    QProcess copy;
    copy.setProgram(QCoreApplication::applicationFilePath());
    copy.setArguments(
        {QString::fromLatin1(kNoticeArgument), QString::number(int(icon)), request.caption, text});
    // Its output would keep a reader of ours waiting until it ends.
    copy.setStandardInputFile(QProcess::nullDevice());
    copy.setStandardOutputFile(QProcess::nullDevice());
    copy.setStandardErrorFile(QProcess::nullDevice());
    return copy.startDetached();
}

bool IsNoticeRun(const QStringList& arguments) {
    return arguments.size() == 4 && arguments[0] == QLatin1String(kNoticeArgument);
}

int RunNotice(const QStringList& arguments) {
    const int icon = arguments[1].toInt();
    const MbIcon shown =
        icon >= int(MbIcon::None) && icon <= int(MbIcon::Question) ? MbIcon(icon) : MbIcon::None;
    ShowRequest(nullptr, {arguments[3], arguments[2], MbButtons::Ok, shown, kUnattendedBoxMs});
    return 0;
}

void EndModalWindowsForQuit(QWidget* except) {
    g_quitting = true;
    // The innermost first: each one's loop ends as its own code returns.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog || dialog == except || !dialog->isVisible()) break;
        dialog->reject();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog != except && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}
