#include "tests/support/scripted_message_boxes.h"

#include <mutex>

namespace {

struct Script {
    std::mutex lock;
    QList<MbAnswer> answers;
    QList<MessageBoxRequest> shown;
};

Script& TheScript() {
    static Script script;
    return script;
}

MbAnswer DefaultAnswer(MbButtons buttons) {
    return buttons == MbButtons::YesNo
               ? MbAnswer::No
               : (buttons == MbButtons::Ok ? MbAnswer::Ok : MbAnswer::Cancel);
}

}  // namespace

MessageBoxHandler ScriptedMessageBoxes::Handler() {
    return [](const MessageBoxRequest& request) {
        Script& s = TheScript();
        std::lock_guard<std::mutex> guard(s.lock);
        s.shown.append(request);
        if (!s.answers.isEmpty()) return s.answers.takeFirst();
        return DefaultAnswer(request.buttons);
    };
}

void ScriptedMessageBoxes::Install() {
    SetMessageBoxHandler(Handler());
}

void ScriptedMessageBoxes::Answer(MbAnswer answer) {
    std::lock_guard<std::mutex> guard(TheScript().lock);
    TheScript().answers.append(answer);
}

QList<MessageBoxRequest> ScriptedMessageBoxes::Shown() {
    std::lock_guard<std::mutex> guard(TheScript().lock);
    return TheScript().shown;
}

QString ScriptedMessageBoxes::LastText() {
    std::lock_guard<std::mutex> guard(TheScript().lock);
    return TheScript().shown.isEmpty() ? QString() : TheScript().shown.last().text;
}

void ScriptedMessageBoxes::Clear() {
    std::lock_guard<std::mutex> guard(TheScript().lock);
    TheScript().shown.clear();
    TheScript().answers.clear();
}
