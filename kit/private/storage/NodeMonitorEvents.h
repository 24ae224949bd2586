// Kit-internal: the node monitor's watches and the translation of inotify
// events into notices. NodeMonitor.cpp owns the inotify descriptor, the
// thread and the delivery; this part owns no descriptor and makes no
// inotify call, so it can be fed made-up event buffers.
//
// Two kinds of watch:
// - a directory watched by itself: an inotify watch on its registry handle;
// - a served entry: an entry of a watched directory, reported through that
//   directory's watch (inotify reports writes, closes, attribute changes,
//   removals and moves of a directory's entries by name). A served entry
//   costs no inotify watch, so a burst of creations watched one by one
//   does not use up the system's watches.
//
// A watched directory knows nothing of its entries but the names it saw
// created lately (to place an entry that is watched right after its
// creation notice) and its served entries. A removal notice therefore
// carries "node" only for an entry the monitor saw created or serves, -1
// otherwise; "name" and "directory" are always there.
#pragma once

#include <sys/stat.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "DirectoryRegistry.h"
#include "Message.h"
#include "Messenger.h"
#include "Node.h"
#include "OS.h"

namespace kit_private {

const ino_t kUnknownNode = (ino_t)-1;

struct MonitorSubscriber {
	BMessenger target;
	uint32 flags;
};

struct MonitorWatch {
	node_ref node;
	int wd = -1;                    // a watched directory's inotify watch
	DirHandlePtr dir;                     // a watched directory's handle
	MonitorWatch* server = nullptr; // a served entry's directory
	std::string name;               // a served entry's name there
	ino_t parentNode = kUnknownNode;
	std::vector<MonitorSubscriber> subscribers;
	struct stat last = {};          // for telling attribute changes apart
	bool haveLast = false;

	// A watched directory's served entries, by name.
	std::unordered_map<std::string, MonitorWatch*> served;
	// Entries a watched directory saw created lately (made on the first
	// creation, gone again once they have all aged out).
	struct Recent {
		struct Made {
			bigtime_t when;
			std::string name;
			ino_t node;
		};
		std::unordered_map<std::string, ino_t> byName;
		std::unordered_map<ino_t, std::string> byNode;
		std::deque<Made> order;   // oldest first
	};
	std::unique_ptr<Recent> recent;
	uint32 appliedMask = 0;         // a watched directory's mask as last given

	bool IsServed() const { return server != nullptr; }
	uint32 Flags() const;
	// The node's status now; false when it is no longer where it was.
	bool Stat(struct stat* st) const;
	void RememberCreated(const std::string& entry, ino_t ino);
	// The node the entry was made with (kUnknownNode when not made lately),
	// forgotten.
	ino_t ForgetCreated(const std::string& entry);
	// The name under which node was created lately, or nullptr.
	const std::string* RecentName(ino_t node) const;
	// Lets entries go that are old enough (see NodeMonitorEvents.cpp).
	void AgeRecent(bigtime_t now);
};

// One inotify event, as read from the kernel's buffer.
struct MonitorEvent {
	int wd;
	uint32 mask;
	uint32 cookie;
	std::string name;
};

// Moved, never copied, as the notices of a burst pass from the translator
// to the targets' outboxes.
struct MonitorNotice {
	BMessenger target;
	BMessage message;
};
static_assert(std::is_nothrow_move_constructible_v<MonitorNotice>);

// The watches by node and by inotify watch. Owns them.
class WatchTable {
public:
	MonitorWatch* ByWd(int wd) const;
	MonitorWatch* ByNode(const node_ref& node) const;
	// Adds a watched directory (with its wd set) or a served entry.
	MonitorWatch* Add(std::unique_ptr<MonitorWatch> watch);
	void SetWd(MonitorWatch* watch, int wd);
	// Drops a watch; a directory's served entries go with it.
	void Erase(MonitorWatch* watch);
	// Hands a served entry to another directory under another name (to ==
	// nullptr: it left for where nobody watches, and is dropped).
	void MoveServed(MonitorWatch* entry, MonitorWatch* to, const std::string& name);

	const std::map<node_ref, std::unique_ptr<MonitorWatch>>& All() const { return fByNode; }
	const std::unordered_map<int, MonitorWatch*>& Directories() const { return fByWd; }

private:
	std::map<node_ref, std::unique_ptr<MonitorWatch>> fByNode;
	std::unordered_map<int, MonitorWatch*> fByWd;
};

// Splits a buffer read from an inotify descriptor into events.
void parse_events(const char* buffer, size_t length, std::vector<MonitorEvent>* events);

// Whether a move's first half has no second half among events. The kernel
// queues the two halves of a rename one after the other, and a read can fall
// between them when the renaming thread is held up.
bool lacks_second_half(const std::vector<MonitorEvent>& events);

// One batch of events in, notices out. Events are judged by the watches as
// they are now; a batch should hold everything read at once, so that both
// halves of a move are seen together.
class EventTranslator {
public:
	explicit EventTranslator(WatchTable& table) : fTable(table) {}

	void Translate(const std::vector<MonitorEvent>& events);

	// Notices made, in order.
	std::vector<MonitorNotice>& Notices() { return fNotices; }
	// Targets that lost notices in a kernel queue overflow.
	std::vector<BMessenger>& Overflowed() { return fOverflowed; }
	// Directories whose inotify mask no longer fits their watchers (or that
	// no longer need a watch at all).
	std::vector<node_ref>& Unsettled() { return fUnsettled; }

private:
	struct PendingMove {
		uint32 cookie;
		MonitorWatch* from;
		std::string name;
		ino_t node;
		MonitorWatch* entry;   // a served entry that moves, or nullptr
		bool paired;
	};

	void _Overflow();
	void _Ignored(MonitorWatch* dir);
	void _Created(MonitorWatch* dir, const std::string& name);
	void _Removed(MonitorWatch* dir, const std::string& name);
	void _MovedFrom(MonitorWatch* dir, const MonitorEvent& event);
	void _MovedTo(MonitorWatch* dir, const MonitorEvent& event);
	void _EntryChanged(MonitorWatch* dir, const MonitorEvent& event);
	void _SelfRemoved(MonitorWatch* dir);
	void _SelfMoved(MonitorWatch* dir);
	void _Changed(MonitorWatch* watch, uint32 mask);
	void _MovedOut(const PendingMove& move);

	// The notice for the watchers of watch that asked for flag.
	void _Send(const MonitorWatch& watch, uint32 flag, BMessage&& message);
	// Adds the watchers of watch that asked for flag to fTargets, each once.
	void _AddTargets(const MonitorWatch& watch, uint32 flag);
	// One notice for each of fTargets, which it empties: copies of message
	// for all but the last, which takes message itself (most notices have
	// one target, and a burst makes them by the hundred thousand).
	void _Deliver(BMessage&& message);
	void _Unsettle(MonitorWatch* dir);

	WatchTable& fTable;
	std::vector<MonitorNotice> fNotices;
	std::vector<BMessenger> fTargets;
	std::vector<BMessenger> fOverflowed;
	std::vector<node_ref> fUnsettled;
	std::vector<PendingMove> fMoves;
	// One stat notice per node and batch (a batch may hold a burst's worth).
	std::set<node_ref> fStatSent;
};

}  // namespace kit_private
