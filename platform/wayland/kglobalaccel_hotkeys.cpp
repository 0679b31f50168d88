#include "platform/wayland/kglobalaccel_hotkeys.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <algorithm>

#include "platform/keys/keysyms.h"

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

// A call that waits at most this long: the service answers at once, and the
// user-interface thread must not hang on a service that went away.
constexpr int kCallTimeoutMs = 3000;

// setShortcut's flags: the action is there now, and its shortcut is ours,
// not the one the service keeps from an earlier session.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

// Qt's key modifiers, as the service stores them.
constexpr int kQtShift = 0x02000000;
constexpr int kQtControl = 0x04000000;
constexpr int kQtAlt = 0x08000000;

// Qt's key for a keysym: letters and digits as their upper-case character,
// the function keys and the named keys of the navigation and editing
// blocks; 0 for the rest.
int QtKeyOfKeysym(unsigned keysym) {
    if (keysym >= 'a' && keysym <= 'z') return int(keysym - 'a' + 'A');
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9') || keysym == ' ')
        return int(keysym);
    if (keysym >= 0xFFBE && keysym <= 0xFFD5) return 0x01000030 + int(keysym - 0xFFBE);  // F1..F24
    struct Named {
        unsigned keysym;
        int qt;
    };
    static constexpr Named kNamed[] = {
        {0xFF1B, 0x01000000},  // Escape
        {0xFF09, 0x01000001},  // Tab
        {0xFF08, 0x01000003},  // BackSpace
        {0xFF0D, 0x01000004},  // Return
        {0xFF63, 0x01000006},  // Insert
        {0xFFFF, 0x01000007},  // Delete
        {0xFF13, 0x01000008},  // Pause
        {0xFF61, 0x01000009},  // Print
        {0xFF50, 0x01000010},  // Home
        {0xFF57, 0x01000011},  // End
        {0xFF51, 0x01000012},  // Left
        {0xFF52, 0x01000013},  // Up
        {0xFF53, 0x01000014},  // Right
        {0xFF54, 0x01000015},  // Down
        {0xFF55, 0x01000016},  // Prior
        {0xFF56, 0x01000017},  // Next
        {0xFF14, 0x01000026},  // Scroll_Lock
    };
    for (const Named& n : kNamed)
        if (n.keysym == keysym) return n.qt;
    return 0;
}

int QtModifiers(unsigned flags) {
    return (flags & HotkeyFlag::Control ? kQtControl : 0) | (flags & HotkeyFlag::Alt ? kQtAlt : 0) |
           (flags & HotkeyFlag::Shift ? kQtShift : 0);
}

}  // namespace

KGlobalAccelHotkeys::KGlobalAccelHotkeys(QString component, QString friendlyName,
                                         std::optional<QDBusConnection> bus)
    : bus_(std::move(bus)), component_(std::move(component)), friendly_(std::move(friendlyName)) {}

KGlobalAccelHotkeys::~KGlobalAccelHotkeys() {
    UnregisterAll();
}

bool KGlobalAccelHotkeys::Offered(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<QString> accel = bus.interface()->serviceOwner(kService);
    const QDBusReply<QString> kwin = bus.interface()->serviceOwner(QStringLiteral("org.kde.KWin"));
    return accel.isValid() && kwin.isValid() && accel.value() == kwin.value();
}

std::vector<int> KGlobalAccelHotkeys::Keys(unsigned modifiers, unsigned vk) {
    const int key = QtKeyOfKeysym(VkToKeysym(vk));
    if (!key) return {};
    const unsigned own = modifiers & (HotkeyFlag::Control | HotkeyFlag::Alt | HotkeyFlag::Shift);
    std::vector<int> out = {key | QtModifiers(own)};
    if (modifiers & HotkeyFlag::WithOtherModifiers) {
        for (unsigned extra = 1; extra < 8; ++extra) {
            const int k = key | QtModifiers(own | extra);
            if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
        }
    }
    return out;
}

QDBusConnection& KGlobalAccelHotkeys::Bus() {
    if (!bus_) bus_ = QDBusConnection::sessionBus();
    return *bus_;
}

QStringList KGlobalAccelHotkeys::ActionId(const QString& action) const {
    // Component, action, and the names KDE's settings show for them.
    return {component_, action, friendly_, action};
}

bool KGlobalAccelHotkeys::Subscribe() {
    if (subscribed_) return true;
    QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("getComponent"));
    ask << component_;
    const QDBusReply<QDBusObjectPath> path = Bus().call(ask, QDBus::Block, kCallTimeoutMs);
    if (!path.isValid()) return false;
    subscribed_ = Bus().connect(kService, path.value().path(), kComponentInterface,
                                QStringLiteral("globalShortcutPressed"), this,
                                SLOT(OnPressed(QString, QString, qlonglong)));
    // The actions go with the application object, also when no window
    // unregisters them.
    if (subscribed_ && QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QObject::destroyed, this,
                [this] { UnregisterAll(); });
    return subscribed_;
}

bool KGlobalAccelHotkeys::Register(QObject* target, int id, unsigned modifiers, unsigned vk) {
    if (!target) return false;
    Unregister(target, id);
    const std::vector<int> keys = Keys(modifiers, vk);
    if (keys.empty()) return false;
    // One action per registration, named after its id as long as no other
    // target of this process has that name.
    QString action = QStringLiteral("hotkey-%1").arg(id);
    for (int n = 2; std::any_of(registrations_.begin(), registrations_.end(),
                                [&](const Registration& r) { return r.action == action; });
         ++n)
        action = QStringLiteral("hotkey-%1-%2").arg(id).arg(n);
    const QStringList actionId = ActionId(action);
    if (!subscribed_ && !Offered(Bus())) return false;

    QDBusMessage doRegister =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("doRegister"));
    doRegister << actionId;
    if (Bus().call(doRegister, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ErrorMessage)
        return false;
    Registration r{target, id, action};
    if (!Subscribe()) {
        Remove(r);
        return false;
    }
    QDBusMessage set =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setShortcut"));
    set << actionId << QVariant::fromValue(QList<int>(keys.begin(), keys.end()))
        << uint(kSetPresent | kNoAutoloading);
    const QDBusReply<QList<int>> given = Bus().call(set, QDBus::Block, kCallTimeoutMs);
    // The combination asked for must be ours; the others of
    // WithOtherModifiers are taken where they are free.
    if (!given.isValid() || !given.value().contains(keys.front())) {
        Remove(r);
        return false;
    }
    connect(target, &QObject::destroyed, this, [this, target] {
        for (const Registration& o : registrations_)
            if (o.target == target || o.target.isNull()) Remove(o);
        registrations_.erase(
            std::remove_if(registrations_.begin(), registrations_.end(),
                           [](const Registration& o) { return o.target.isNull(); }),
            registrations_.end());
    });
    registrations_.push_back(std::move(r));
    return true;
}

void KGlobalAccelHotkeys::Remove(const Registration& r) {
    // Removing the action, not only deactivating it, gives its key back.
    QDBusMessage unRegister =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("unRegister"));
    unRegister << ActionId(r.action);
    Bus().call(unRegister, QDBus::Block, kCallTimeoutMs);
}

void KGlobalAccelHotkeys::Unregister(QObject* target, int id) {
    auto gone = [&](const Registration& r) { return r.id == id && r.target == target; };
    for (const Registration& r : registrations_)
        if (gone(r)) Remove(r);
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(), gone),
                         registrations_.end());
}

void KGlobalAccelHotkeys::UnregisterAll() {
    for (const Registration& r : registrations_) Remove(r);
    registrations_.clear();
}

void KGlobalAccelHotkeys::OnPressed(const QString& component, const QString& action, qlonglong) {
    if (component != component_) return;
    for (const Registration& r : registrations_)
        if (r.action == action && r.target) {
            QCoreApplication::postEvent(r.target, new HotkeyEvent(r.id));
            return;
        }
}
