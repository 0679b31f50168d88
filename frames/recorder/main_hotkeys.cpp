// The main window's two start hotkeys: registration, captions and handling.
#include <QAbstractButton>
#include <QEvent>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_window.h"
#include "platform/hotkeys.h"
#include "ui/hotkey_text.h"
#include "ui/message_box.h"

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
