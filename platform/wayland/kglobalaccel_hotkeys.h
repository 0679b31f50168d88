#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "platform/hotkeys.h"

// System-wide hotkeys on KDE Plasma: KDE's global shortcuts service
// (org.kde.kglobalaccel), which KWin serves on the session bus and for which
// KWin itself takes the key from the input before any window sees it. The
// program is one component of the service; each registration is an action
// of it with our key given as its only shortcut (the user's own KDE
// settings are not loaded for it), and the service's globalShortcutPressed
// signal brings the HotkeyEvent.
//
// The service gives a combination to one action only: a combination KWin
// or another program holds (Ctrl+F1 is KWin's "Switch to Desktop 1" in a
// fresh Plasma session) comes back unassigned and the registration fails.
// An action is removed when unregistered, when its target goes, and at the
// program's end, which frees the combination; a copy that crashed leaves its
// actions holding their keys until the next copy of the same program takes
// them back.
// What the window says under KDE's global shortcuts: KWin's own defaults
// take some combinations.
inline constexpr char kKdeHotkeysNote[] =
    "Hotkeys are KDE's global shortcuts. One KWin or another program already uses (KWin "
    "switches desktops with Ctrl+F1 to Ctrl+F4) works once it is given up in System "
    "Settings > Shortcuts.";

class KGlobalAccelHotkeys final : public QObject, public HotkeyService {
    Q_OBJECT
  public:
    // component: the program's name in the service ("fennick"), unique per
    // program; friendlyName is what KDE's shortcut settings show. bus: the
    // session bus when none is given, connected at the first registration
    // (the service is made before the application object, which the bus
    // needs).
    KGlobalAccelHotkeys(QString component, QString friendlyName,
                        std::optional<QDBusConnection> bus = std::nullopt);
    ~KGlobalAccelHotkeys() override;

    // Whether the session bus has the service and KWin serves it: a
    // kglobalaccel5 of its own on a Wayland session grabs nothing.
    static bool Offered(const QDBusConnection& bus);

    bool Register(QObject* target, int id, unsigned modifiers, unsigned vk) override;
    void Unregister(QObject* target, int id) override;
    // Removes every action of this process from the service.
    void UnregisterAll();

    // The service's key codes for a registration (Qt's key with its
    // modifiers): the modifiers asked for and, with WithOtherModifiers, each
    // of them with any of Ctrl, Alt and Shift added. Empty when vk has no
    // key the service names.
    static std::vector<int> Keys(unsigned modifiers, unsigned vk);

  private slots:
    void OnPressed(const QString& component, const QString& action, qlonglong timestamp);

  private:
    struct Registration {
        QPointer<QObject> target;
        int id = 0;
        QString action;
    };
    QDBusConnection& Bus();
    QStringList ActionId(const QString& action) const;
    bool Subscribe();
    void Remove(const Registration& r);

    std::optional<QDBusConnection> bus_;
    QString component_;
    QString friendly_;
    bool subscribed_ = false;
    std::vector<Registration> registrations_;
};
