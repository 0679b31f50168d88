#include "platform/wayland/portal_injector.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <algorithm>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/held_keys.h"
#include "platform/wayland/wayland_wire.h"

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

constexpr unsigned kVerticalAxis = 0;

// How long Connect waits for the seat's keyboard and its keymap.
constexpr int kKeymapWaitMs = 2000;

}  // namespace

struct PortalInjector::State {
    std::shared_ptr<const PortalGrant> grant;
    WaylandWire wire;
    InjectionSeat seat;
    // The portal takes evdev codes; xkbcommon's are 8 higher.
    HeldKeys held{[this](uint32_t keycode, bool down) {
                      Notify("NotifyKeyboardKeycode", {int(keycode - 8), down ? 1u : 0u});
                  },
                  [this](uint32_t button, bool down) {
                      Notify("NotifyPointerButton", {int(button), down ? 1u : 0u});
                  }};

    void Notify(const char* method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop,
                                                           QString::fromLatin1(method));
        QVariantList all = {QVariant::fromValue(QDBusObjectPath(grant->handle)), QVariantMap()};
        all.append(args);
        call.setArguments(all);
        QDBusConnection(grant->bus).send(call);
    }

    QRect Bounds() {
        wire.DispatchQueued();
        QRect bounds = wire.Screen().bounds;
        if (bounds.isEmpty())
            for (const PortalStream& st : grant->streams) bounds |= st.area;
        return bounds;
    }
};

namespace {

// The evdev code of a key the layout gives no symbol (none of its levels
// types anything or acts), for making the keyboard device; 0 when there is
// none.
int KeyWithoutSymbol(const std::string& layout) {
    xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!xkb) return 0;
    xkb_rule_names names{};
    names.layout = layout.empty() ? nullptr : layout.c_str();
    xkb_keymap* map = xkb_keymap_new_from_names(xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(xkb);
    if (!map) return 0;
    int code = 0;
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(map); kc <= xkb_keymap_max_keycode(map); ++kc) {
        if (!xkb_keymap_key_get_name(map, kc)) continue;
        bool none = true;
        for (xkb_layout_index_t l = 0; l < xkb_keymap_num_layouts_for_key(map, kc) && none; ++l)
            for (xkb_level_index_t v = 0; v < xkb_keymap_num_levels_for_key(map, kc, l) && none;
                 ++v) {
                const xkb_keysym_t* syms = nullptr;
                none = xkb_keymap_key_get_syms_by_level(map, kc, l, v, &syms) == 0;
            }
        if (none) {
            code = int(kc) - 8;
            break;
        }
    }
    xkb_keymap_unref(map);
    return code;
}

}  // namespace

PortalInjector::PortalInjector(std::unique_ptr<State> state) : s_(std::move(state)) {}

std::unique_ptr<PortalInjector> PortalInjector::Connect(const char* display,
                                                        const std::string& fallbackLayout,
                                                        std::string* error) {
    auto s = std::make_unique<State>();
    auto fail = [&](const std::string& why) -> std::unique_ptr<PortalInjector> {
        if (error) *error = why;
        return nullptr;
    };
    s->grant = CurrentPortalSession();
    if (!s->grant) return fail("no remote-desktop session of the desktop portal is open");
    std::string why;
    if (!s->wire.Open(display, {s->seat.Wish()}, &why)) return fail(why);
    if (!s->seat.seat()) return fail("the compositor has no seat");

    // mutter makes the session's virtual devices on their first event, and
    // an event that makes one is lost while the seat takes it on (a first
    // key press never reaches the focused window): each is made here by an
    // event that does nothing, a key without a symbol pressed and released
    // and a pointer motion by nothing.
    constexpr uint32_t kBoth = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
    s->wire.RoundTrip();
    if (!s->seat.Has(WL_SEAT_CAPABILITY_KEYBOARD)) {
        const int code = KeyWithoutSymbol(fallbackLayout);
        if (code > 0) {
            s->Notify("NotifyKeyboardKeycode", {code, 1u});
            s->Notify("NotifyKeyboardKeycode", {code, 0u});
        }
    }
    if (!s->seat.Has(WL_SEAT_CAPABILITY_POINTER)) s->Notify("NotifyPointerMotion", {0.0, 0.0});
    // The seat's keyboard then tells its keymap: what the compositor turns
    // our key codes into characters with.
    s->wire.DispatchUntil([&] { return s->seat.Has(kBoth); }, kKeymapWaitMs);
    s->held.FollowSeat(s->seat, HeldKeys::SeatKeymaps::First);
    if (s->seat.Has(WL_SEAT_CAPABILITY_KEYBOARD))
        s->wire.DispatchUntil([&] { return s->held.SeatKeymapSeen(); }, kKeymapWaitMs);
    if (!s->held.HasKeymap() && !s->held.UseLayout(fallbackLayout))
        return fail("no keymap for the keyboard layout \"" + fallbackLayout + "\"");
    return std::unique_ptr<PortalInjector>(new PortalInjector(std::move(s)));
}

PortalInjector::~PortalInjector() {
    ReleaseAll();
    Sync();
}

WaylandScreen PortalInjector::Screen() {
    s_->wire.DispatchQueued();
    WaylandScreen screen = s_->wire.Screen();
    if (screen.bounds.isEmpty()) screen.bounds = s_->Bounds();
    return screen;
}

void PortalInjector::MoveTo(int x, int y) {
    const QRect bounds = s_->Bounds();
    if (bounds.isEmpty() || s_->grant->streams.empty()) return;
    const QPoint p(std::clamp(x, bounds.left(), bounds.right()),
                   std::clamp(y, bounds.top(), bounds.bottom()));
    // The stream of the monitor under the point; between monitors, the
    // nearest one's edge.
    const PortalStream* best = nullptr;
    long bestDistance = 0;
    QPoint onBest;
    for (const PortalStream& st : s_->grant->streams) {
        if (st.area.isEmpty()) continue;
        const QPoint q(std::clamp(p.x(), st.area.left(), st.area.right()),
                       std::clamp(p.y(), st.area.top(), st.area.bottom()));
        const long d =
            long(q.x() - p.x()) * (q.x() - p.x()) + long(q.y() - p.y()) * (q.y() - p.y());
        if (!best || d < bestDistance) {
            best = &st;
            bestDistance = d;
            onBest = q;
        }
    }
    if (!best) return;
    s_->Notify("NotifyPointerMotionAbsolute", {best->node, double(onBest.x() - best->area.x()),
                                               double(onBest.y() - best->area.y())});
}

void PortalInjector::Button(WaylandButton button, bool down) {
    const uint32_t code = EvdevButtonCode(button);
    if (!down && !s_->held.ButtonHeld(code)) return;
    s_->held.Button(code, down);
}

void PortalInjector::Wheel(int delta) {
    const int notches = s_->held.WheelNotches(delta);
    if (notches == 0) return;
    // Away from the user scrolls up: negative steps on the vertical axis.
    s_->Notify("NotifyPointerAxisDiscrete", {kVerticalAxis, -notches});
}

bool PortalInjector::Key(unsigned vk, bool down) {
    return s_->held.Key(vk, down);
}

int PortalInjector::ReleaseAll() {
    return s_->held.ReleaseAll();
}

void PortalInjector::Flush() {
    s_->wire.Flush();
}

bool PortalInjector::Sync() {
    // The portal handles its calls in order: its answer to a ping comes
    // after it has passed on everything sent before.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusMessage reply = QDBusConnection(s_->grant->bus).call(ping);
    if (reply.type() != QDBusMessage::ReplyMessage) return false;
    return s_->wire.RoundTrip() && CurrentPortalSession() == s_->grant;
}

bool PortalDriverOffered(const std::vector<std::string>& globals, std::string* missing) {
    auto has = [&](const char* prefix) {
        return std::any_of(globals.begin(), globals.end(),
                           [&](const std::string& g) { return g.rfind(prefix, 0) == 0; });
    };
    const bool desktop = has("gtk_shell") || has("org_kde_plasma_shell");
    const bool seat = has("wl_seat");
    if (missing) {
        missing->clear();
        if (!desktop) *missing = "no desktop portal's remote desktop (GNOME, KDE Plasma)";
        if (!seat) *missing += std::string(missing->empty() ? "" : ", ") + "no seat";
    }
    return desktop && seat;
}

std::unique_ptr<WaylandInputDriver> ConnectPortalDriver(const std::string& display,
                                                        const std::string& fallbackLayout,
                                                        std::string* error) {
    return PortalInjector::Connect(display.c_str(), fallbackLayout, error);
}

void StartPortalDriverSession(const WaylandSessionRequest& request,
                              std::function<void(const WaylandSessionAnswer&)> done) {
    PortalStartOptions options;
    options.tokenFile = QString::fromStdString(request.tokenFile);
    options.mayAsk = request.mayAsk;
    StartPortalSession(QDBusConnection::sessionBus(), options,
                       [done = std::move(done)](const PortalStartResult& r) {
                           if (done) done({r.outcome, r.message.toStdString()});
                       });
}
