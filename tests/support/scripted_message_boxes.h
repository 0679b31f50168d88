#pragma once

#include <QList>
#include <QString>

#include "ui/message_box.h"

// The answerer of message boxes in tests: answers boxes from a queue of
// expected answers, keeps every request, and answers a box nobody expected
// with Cancel (No where there is no Cancel). The test main installs it
// for the whole process of a gui or e2e test; a unit test puts it in place with a ScopedOverride
// of SetMessageBoxHandler and Handler().
class ScriptedMessageBoxes {
  public:
    static MessageBoxHandler Handler();
    static void Install();
    static void Answer(MbAnswer answer);  // queues the answer to the next box
    static QList<MessageBoxRequest> Shown();
    static QString LastText();
    static void Clear();  // forgets the requests and the queued answers
};
