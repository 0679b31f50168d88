#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/keys.h"
#include "platform/keys/key_layout.h"
#include "platform/keys/keysyms.h"

typedef struct _XDisplay Display;

// The layouts of one X connection, read from the server when first asked and
// again after a mapping change. Use from the connection's thread.
class KeyLayouts {
  public:
    // Asks the server to tell the connection of new key maps (XKB's map and
    // keyboard notifications: the core MappingNotify only reaches clients
    // that read the core key map).
    explicit KeyLayouts(Display* display);
    Display* display() const { return display_; }

    // Serves an event the connection read: true when it told of a new key
    // map, which is then read again when next asked for.
    bool ServeEvent(const void* xevent);
    // Forgets what was read: the key map changed.
    void Invalidate();
    // The group in force (0 when the map has one group; otherwise asked of
    // the server, which has handled every request sent before).
    int CurrentGroup();
    const KeyLayout& ForGroup(int group);
    const KeyLayout& Current() { return ForGroup(CurrentGroup()); }
    // Counts mapping changes, so that what a caller derived can be refreshed.
    uint64_t Generation() const { return generation_; }

  private:
    void Read();

    Display* display_;
    int xkbEvent_ = -1;
    bool read_ = false;
    int groups_ = 1;
    std::vector<std::vector<LayoutKeyDesc>> descs_;  // per group
    std::unordered_map<int, KeyLayout> layouts_;
    uint64_t generation_ = 0;
};

// The layouts of the calling thread's own connection (ThreadDisplay), whose
// mapping changes are served by ServeThreadMappingChanges.
KeyLayouts& ThreadKeyLayouts(Display* display);
// Reads what the server sent this thread's connection and forgets the
// layouts when the key map changed.
void ServeThreadMappingChanges(Display* display);

// Asks the server to tell the connection of group changes (XKB state
// notifications). Returns XKB's event code, which GroupChangeOf takes, or
// -1 without XKB.
int SelectGroupEvents(Display* display);
// The new group when the event is such a notification of a group change,
// else -1.
int GroupChangeOf(int xkbEventCode, const void* xevent);

// The key of a Qt key event on the xcb platform (the EventKeyReader of the
// X11 backend): by its key code on the layout of the event's group, so that
// keys of any layout name the US key they stand for; by its keysym when the
// event has no key code.
EventKey X11KeyOfEvent(const NativeKey& key);
