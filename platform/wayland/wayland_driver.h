#pragma once

#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One output in layout coordinates: where the compositor places it and its
// size in logical pixels (xdg-output), with its scale factor.
struct WaylandOutput {
    std::string name;
    QRect logical;
    int scale = 1;
};

// The output layout: the box holding every output, and the outputs.
struct WaylandScreen {
    QRect bounds;
    std::vector<WaylandOutput> outputs;
};

enum class WaylandButton { Left, Right, Middle };

// One way of injecting input on a Wayland compositor. Compositors differ in
// what they let a client do: wlroots ones offer virtual pointer and keyboard
// protocols (WaylandInjector), others their own interfaces or a portal. The
// backend picks the first driver the running compositor offers and makes one
// driver object per thread that injects (each with its own connection).
class WaylandInputDriver {
  public:
    virtual ~WaylandInputDriver() = default;

    // The output layout; record coordinates are layout coordinates.
    virtual WaylandScreen Screen() = 0;
    // Puts the pointer at (x, y) in layout coordinates, clamped to the layout.
    virtual void MoveTo(int x, int y) = 0;
    virtual void Button(WaylandButton button, bool down) = 0;
    // 120 per notch, positive away from the user; fractions carried.
    virtual void Wheel(int delta) = 0;
    // A key transition by virtual key on the layout in force; false when the
    // layout has no key for vk.
    virtual bool Key(unsigned vk, bool down) = 0;
    // Releases every key and button this driver holds; returns how many.
    virtual int ReleaseAll() = 0;
    // Sends what is queued without waiting.
    virtual void Flush() = 0;
    // Sends what is queued and waits until the compositor has handled it;
    // false once the connection is lost.
    virtual bool Sync() = 0;
};

// What a driver is and how it is found. offered looks at the globals the
// compositor announces (interface names, one registry round trip made for
// every driver at once) and says, when the driver cannot work there, what is
// missing in a few words ("no virtual pointer (zwlr_virtual_pointer_manager_v1)").
// connect makes a driver on the calling thread (display: socket name or path,
// empty: $WAYLAND_DISPLAY; fallbackLayout as for WaylandInjector::Connect).
//
// startSession is for a driver the desktop lets in only once the user has
// allowed it (the desktop portal): it asks for that leave once per process,
// before a run and never in the middle of one, and calls done on the calling
// thread from its event loop (or at once); connect works only after a
// Started answer. nullptr for drivers that need no leave.
struct WaylandSessionRequest {
    // False when nobody may be there to answer the desktop's dialog (a
    // command-line run): the start then ends at once unless the desktop's
    // earlier yes is still good.
    bool mayAsk = true;
    // Where the desktop's token of that yes is kept (in the program's
    // settings folder).
    std::string tokenFile;
};
struct WaylandSessionAnswer {
    enum class Kind {
        Started,
        NotGiven,   // never allowed, and the start may not ask
        Withdrawn,  // allowed once, no longer, and the start may not ask
        Refused,    // the user said no in the dialog
        Failed,     // the desktop could not be asked
    };
    Kind kind = Kind::Failed;
    std::string text;  // why, for the user, when not started
};

struct WaylandDriverKind {
    const char* name;
    bool (*offered)(const std::vector<std::string>& globals, std::string* missing);
    std::unique_ptr<WaylandInputDriver> (*connect)(const std::string& display,
                                                   const std::string& fallbackLayout,
                                                   std::string* error);
    void (*startSession)(const WaylandSessionRequest& request,
                         std::function<void(const WaylandSessionAnswer&)> done) = nullptr;
    // The compositor keeps a dead client's buttons down: a watcher process
    // lets go of them (wayland_held_watch.h).
    bool guardHeldButtons = false;
};

// Every driver, in the order they are tried. A new driver is a file of its
// own in this folder and one line in this list (wayland_driver.cpp).
const std::vector<WaylandDriverKind>& WaylandDriverKinds();

// What the compositor behind display offers, asked once: the names of the
// globals it announces. False with *error set when there is no compositor.
bool ReadWaylandGlobals(const std::string& display, std::vector<std::string>* globals,
                        std::string* error);

// The uinput driver's kind among WaylandDriverKinds().
const WaylandDriverKind* UinputDriverKind();

// What one driver found on the compositor: whether it is offered there, and
// what is missing when it is not.
struct WaylandDriverFinding {
    const WaylandDriverKind* kind = nullptr;
    bool offered = false;
    std::string missing;
};

// Every driver's finding, in the order they are tried.
std::vector<WaylandDriverFinding> FindWaylandDrivers(const std::vector<std::string>& globals);

// The first driver the compositor offers; nullptr, with *missing saying what
// each driver lacks, when none fits.
const WaylandDriverKind* ChooseWaylandDriver(const std::vector<std::string>& globals,
                                             std::string* missing);
