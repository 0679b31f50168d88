// The main window's two start hotkeys: registration, captions and handling.
#include <QAbstractButton>
#include <QEvent>
#include <QTimer>

#include <functional>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_window.h"
#include "platform/hotkeys.h"
#include "ui/hotkey_text.h"
#include "ui/message_box.h"

namespace {

// Runs a routine at the turn of the event loop after a window's first paint.
class AfterFirstPaint : public QObject {
  public:
    AfterFirstPaint(QWidget* window, std::function<void()> routine)
        : QObject(window), window_(window), routine_(std::move(routine)) {
        window_->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, window_, routine_);
            deleteLater();
        }
        return false;
    }

  private:
    QWidget* window_;
    std::function<void()> routine_;
};

}  // namespace

void RecorderWindow::GrabHotkeysAfterFirstPaint() {
    hotkeysPending_ = true;
    new AfterFirstPaint(this, [this] {
        hotkeysPending_ = false;
        RegisterMainHotkeys();
    });
}

void RecorderWindow::UnregisterMainHotkeys() {
    UnregisterHotKey(this, kHotkeyStartRecord);
    UnregisterHotKey(this, kHotkeyStartRepeat);
}

void RecorderWindow::RegisterMainHotkeys() {
    UnregisterMainHotkeys();
    struct Entry {
        const HotkeySetting& setting;
        QAbstractButton* button;
        const char* caption;
        int id;
    };
    const Entry entries[] = {
        {Identity().startRecord, recordButton_, "Record (%1)", kHotkeyStartRecord},
        {Identity().startRepeat, repeatButton_, "Repeat (%1)", kHotkeyStartRepeat},
    };
    for (const Entry& e : entries) {
        const HotkeyValue hk = ReadHotkey(e.setting);
        const QString text = HotkeyText(hk.vk, hk.mods);
        e.button->setText(QString::fromLatin1(e.caption).arg(text));
        if (hotkeysPending_) continue;  // the captions now, the grabs once painted
        if (!RegisterHotKey(this, e.id, ToHotkeyFlags(hk.mods), hk.vk)) {
            ShowMessageBox(this, QStringLiteral("Hotkey '%1' conflict!").arg(text));
        }
    }
}

bool RecorderWindow::event(QEvent* e) {
    if (e->type() == HotkeyEvent::EventType()) {
        OnHotkey(static_cast<HotkeyEvent*>(e)->id());
        return true;
    }
    return QDialog::event(e);
}

void RecorderWindow::OnHotkey(int id) {
    if (optionsOpen_ && Identity().optionsBlockHotkeys) return;
    if (id == kHotkeyStartRecord) {
        OnCommand(MainCmd::Record);
    } else if (id == kHotkeyStartRepeat) {
        StartRepeat();
    }
}
