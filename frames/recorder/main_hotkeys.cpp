// The main window's two start hotkeys: registration, captions and handling.
#include <QAbstractButton>
#include <QEvent>
#include <QTimer>

#include <functional>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/free_hotkeys.h"
#include "frames/recorder/hotkey_use.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "platform/hotkeys.h"
#include "ui/hotkey_text.h"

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
        {Identity().startRecord, recordButton_, "Record", kHotkeyStartRecord},
        {Identity().startRepeat, repeatButton_, "Repeat", kHotkeyStartRepeat},
    };
    if (!hotkeysPending_ && offerFreeHotkeys_) {
        offerFreeHotkeys_ = false;
        // Nothing is registered while the offer is open.
        for (const Entry& e : entries) e.button->setText(QString::fromLatin1(e.caption));
        OfferFreeHotkeys(this);
    }
    for (const Entry& e : entries) {
        const HotkeyValue hk = ReadHotkey(e.setting);
        const QString caption = QString::fromLatin1(e.caption);
        // The captions now, the grabs once painted (and the captions again);
        // a conflict's message shows over a caption without the hotkey.
        if (!hotkeysPending_) e.button->setText(caption);
        const bool registered = hotkeysPending_
                                    ? hk.vk != 0
                                    : UseHotkey(this, e.id, hk, 0, this, CmdLine().commandLineRun);
        e.button->setText(CaptionWithHotkey(caption, hk.vk, hk.mods, registered));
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
