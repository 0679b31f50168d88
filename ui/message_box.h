#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The one way the programs show a message box. A handler may answer in the
// box's place (SetMessageBoxHandler), so no test ever blocks on a box.
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MbIcon { None, Information, Warning, Error, Question };
enum class MbAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    QString text;
    QString caption;
    MbButtons buttons = MbButtons::Ok;
    MbIcon icon = MbIcon::None;
    int closeAfterMs = 0;  // above 0: the box closes by itself then, answered OK
};

// Shows a modal box and returns the button pressed (Esc or closing gives
// Cancel, or No where there is no Cancel). A box carries an icon only where
// one is named. An empty caption takes the default caption
// (SetDefaultMessageBoxCaption).
MbAnswer ShowMessageBox(QWidget* parent, const QString& text, MbButtons buttons = MbButtons::Ok,
                        MbIcon icon = MbIcon::None, const QString& caption = QString());

// The caption of boxes shown without one of their own: the program's name.
// Kept apart from Qt's application display name, which Qt would append to
// every window title. Until set, the application name.
void SetDefaultMessageBoxCaption(const QString& caption);

// The text as the box lays it out: a box wraps its text at blanks and after
// "/" or "-", so a longer run of other characters (a long file name) gets an
// invisible break chance every kLongestUnbrokenRun characters and is wrapped
// instead of cut at the box's edge.
inline constexpr int kLongestUnbrokenRun = 40;
QString WithBreakChances(const QString& text);

// A box that closes by itself after closeAfterMs (answered OK), for starts
// where maybe no person is there to answer.
inline constexpr int kUnattendedBoxMs = 10000;
MbAnswer ShowClosingMessageBox(QWidget* parent, const QString& text, int closeAfterMs,
                               MbIcon icon = MbIcon::None);

// Shows text in an OK box closing by itself after kUnattendedBoxMs, without
// waiting for it: a copy of this program shows it (started as
// "<program> --velquin-notice ICON CAPTION TEXT", its output nowhere), so
// the caller can end at once. A handler set with SetMessageBoxHandler takes
// the request in its place. False when the copy could not be started.
bool ShowNoticeWithoutWaiting(const QString& text, MbIcon icon = MbIcon::None);

// The copy's side: whether arguments (those after the program's name) ask
// for a notice, and showing it (a QApplication must exist); returns 0.
bool IsNoticeRun(const QStringList& arguments);
int RunNotice(const QStringList& arguments);

// For a program asked to end from outside: every modal box and dialog open
// but except (the main window) is rejected, as Esc would, from the inside
// out, and later message boxes answer at once as Esc would instead of
// showing, so no box keeps the program from ending.
void EndModalWindowsForQuit(QWidget* except);

using MessageBoxHandler = std::function<MbAnswer(const MessageBoxRequest&)>;

// Answers boxes in place of the real one (an empty handler: the real box
// again); returns the handler it replaced.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
