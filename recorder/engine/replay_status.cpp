#include "recorder/engine/replay_status.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

void StatusLineSeam::Install(Sink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

void StatusLineSeam::SetText(const QString& text) {
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        sink = sink_;
    }
    if (sink) sink(text);
}

QString StatusLineSeam::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

StatusLineSeam& StatusLine() {
    static StatusLineSeam seam;
    return seam;
}

StatusLineSeam::Sink QueuedStatusSink(QObject* receiver,
                                      std::function<void(const QString&)> apply) {
    QPointer<QObject> target(receiver);
    return [target, apply](const QString& text) {
        if (!target) return;
        QMetaObject::invokeMethod(
            target.data(), [apply, text] { apply(text); }, Qt::AutoConnection);
    };
}
