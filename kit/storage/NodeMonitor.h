// The node monitor: notices about changes to watched nodes, posted as
// B_NODE_MONITOR messages to a handler's looper.
//
// Fields of a notice: "opcode" (int32), "device" (int32), "node" (int64),
// and by opcode:
//   B_ENTRY_CREATED, B_ENTRY_REMOVED   "directory" (int64), "name" (string)
//   B_ENTRY_MOVED                      "from directory", "to directory"
//                                      (int64), "name", "from name" (string)
//   B_STAT_CHANGED, B_ATTR_CHANGED     nothing more
// A directory that is not watched (the other end of a move in or out of a
// watched directory) is given as -1. Watching a directory reads none of its
// entries, so the "node" of a removal or move of an entry of a watched
// directory is known (else -1) only for entries the monitor saw created
// lately or watches itself; the name is always given.
//
// An entry of a watched directory is watched through that directory's own
// watch (B_WATCH_NAME, B_WATCH_STAT and B_WATCH_ATTR cost no inotify watch),
// as long as it stays in a watched directory; moved to where nobody
// watches, its watch ends with the move notice.
//
// Over inotify: B_WATCH_STAT reports data writes, closes after writing and
// changes of owner, permissions, times and extended attributes (inotify
// cannot tell these apart). B_ATTR_CHANGED goes to B_WATCH_ATTR watchers
// when such a change left everything but the change time as it was, which
// is what an extended attribute does; it is a best guess.
//
// Notices are never dropped silently: when the kernel's queue overflows, or
// a target falls too far behind (its queue full for a second, 16384 notices
// waiting for it, or 2048 behind a full queue with a removal last, as after
// a burst of changes), the target gets one B_NODE_MONITOR_OVERFLOW notice as
// soon as it has room ("device" and "node" hold one value per node it watched
// when the notice was first tried). It should then re-read whatever it
// shows. A target that is gone is dropped with all its watches.
#pragma once

#include "SupportDefs.h"

struct entry_ref;
struct node_ref;
class BHandler;
class BLooper;
class BMessenger;

enum {
	B_STOP_WATCHING = 0x00,
	B_WATCH_NAME = 0x01,
	B_WATCH_STAT = 0x02,
	B_WATCH_ATTR = 0x04,
	B_WATCH_DIRECTORY = 0x08,
	B_WATCH_ALL = 0x0f,
	B_WATCH_MOUNT = 0x10,   // not available: B_NOT_SUPPORTED
};

enum {
	B_ENTRY_CREATED = 1,
	B_ENTRY_REMOVED = 2,
	B_ENTRY_MOVED = 3,
	B_STAT_CHANGED = 4,
	B_ATTR_CHANGED = 5,
	B_DEVICE_MOUNTED = 6,
	B_DEVICE_UNMOUNTED = 7,
	B_NODE_MONITOR_OVERFLOW = 100,   // notices were lost: re-read
};

// Watches node for the target with flags; one target's flags for one node
// replace its earlier ones. B_STOP_WATCHING ends the target's watch of the
// node. The node must be one the kit can place: a directory it has opened,
// listed or watched, or an entry of a directory it watches (found at once
// when its creation was just reported, else by reading the directories it
// watches, without keeping other callers waiting meanwhile)
// (B_ENTRY_NOT_FOUND otherwise). B_NO_SPACE_FOR_WATCH when the system has
// no watches left.
status_t watch_node(const node_ref* node, uint32 flags, BHandler* handler, BLooper* looper = nullptr);
status_t watch_node(const node_ref* node, uint32 flags, const BMessenger& target);
// As watch_node, for a node the caller knows by its entry: where names the
// entry in a directory the monitor watches. The monitor then need not read
// the directory to find it; a where that is not that node is not used.
status_t watch_node(const entry_ref* where, const node_ref* node, uint32 flags,
	BHandler* handler);

// Ends every watch of the target.
status_t stop_watching(BHandler* handler, BLooper* looper = nullptr);
status_t stop_watching(const BMessenger& target);

namespace kit_private {
// For tests: while suspended, the monitor reads no events, so that the
// kernel's queue fills up as it would behind a busy system.
void node_monitor_suspend(bool suspended);
// For tests: how long a target's queue may stay full before its notices are
// given up for an overflow notice (B_INFINITE_TIMEOUT: only how many wait
// decides; a negative limit: the usual 1 s).
void node_monitor_set_blocked_limit(bigtime_t limit);
// For tests: true when every notice made so far has been delivered (or
// given up for an overflow notice that has been delivered).
bool node_monitor_idle();
// For tests: while held, watch_node of an entry that must be looked for in
// the watched directories (one whose creation the monitor has not seen
// lately) waits before it reads them, as behind a very large directory; it
// holds none of the monitor's locks meanwhile.
void node_monitor_hold_searches(bool held);
int32 node_monitor_waiting_searches();
}  // namespace kit_private
