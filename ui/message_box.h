#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The one way the programs show a message box. Tests install a scripted
// answerer (ScriptedMessageBoxes), so no test ever blocks on a box.
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MbIcon { None, Information, Warning, Error, Question };
enum class MbAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    QString text;
    QString caption;
    MbButtons buttons = MbButtons::Ok;
    MbIcon icon = MbIcon::None;
};

// Shows a modal box and returns the button pressed (Esc or closing gives
// Cancel, or No where there is no Cancel). An empty caption takes the
// default caption (SetDefaultMessageBoxCaption).
MbAnswer ShowMessageBox(QWidget* parent, const QString& text, MbButtons buttons = MbButtons::Ok,
                        MbIcon icon = MbIcon::Warning, const QString& caption = QString());

// The caption of boxes shown without one of their own: the program's name.
// Kept apart from Qt's application display name, which Qt would append to
// every window title. Until set, the application name.
void SetDefaultMessageBoxCaption(const QString& caption);

using MessageBoxHandler = std::function<MbAnswer(const MessageBoxRequest&)>;

// Replaces the real box (an empty handler restores it).
void SetMessageBoxHandler(MessageBoxHandler handler);

// The answerer tests use: answers boxes from a queue of expected answers,
// keeps every request, and answers a box nobody expected with Cancel (No
// where there is no Cancel).
class ScriptedMessageBoxes {
  public:
    static void Install();
    static void Answer(MbAnswer answer);  // queues the answer to the next box
    static QList<MessageBoxRequest> Shown();
    static QString LastText();
    static void Clear();  // forgets the requests and the queued answers
};
