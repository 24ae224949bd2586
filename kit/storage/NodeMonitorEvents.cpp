// Turning inotify events into node-monitor notices (see NodeMonitorEvents.h).
#include "NodeMonitorEvents.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <unordered_set>

#include "AppDefs.h"
#include "NodeMonitor.h"

namespace kit_private {

namespace {

// Entries seen created are kept for a while, so that a target that watches
// each new entry as its creation notice arrives finds it without reading the
// directory, however far behind it is after a burst: at least the last
// kMinRecent, and every one younger than kKeepRecent up to kMaxRecent; once
// the directory has been quiet for kKeepRecent, none (a target that is
// still behind then finds its entries by a search).
const size_t kMinRecent = 16384 + 512;
const size_t kMaxRecent = 262144;
// In microseconds, the unit of system_time(): ten seconds.
const bigtime_t kKeepRecent = 10000000;

BMessage notice(int32 opcode, dev_t device, ino_t node)
{
	BMessage message(B_NODE_MONITOR);
	message.AddInt32("opcode", opcode);
	message.AddInt32("device", (int32)device);
	message.AddInt64("node", (int64)node);
	return message;
}

BMessage moved_notice(dev_t device, ino_t node, int64 from, int64 to, const std::string& name,
	const std::string& fromName)
{
	BMessage m = notice(B_ENTRY_MOVED, device, node);
	m.AddInt64("from directory", from);
	m.AddInt64("to directory", to);
	m.AddString("name", name.c_str());
	m.AddString("from name", fromName.c_str());
	return m;
}

// What an extended attribute does to a node: only its change time moves.
bool only_change_time(const struct stat& was, const struct stat& now)
{
	// Times are compared to the nanosecond. A chmod moves st_mode, a write st_mtim and a new hard
	// link st_nlink, so each of these gives false although the change time moved as well.
	return now.st_mode == was.st_mode && now.st_uid == was.st_uid && now.st_gid == was.st_gid
		&& now.st_nlink == was.st_nlink && now.st_size == was.st_size
		&& now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec
		&& now.st_atim.tv_sec == was.st_atim.tv_sec && now.st_atim.tv_nsec == was.st_atim.tv_nsec
		&& (now.st_ctim.tv_sec != was.st_ctim.tv_sec || now.st_ctim.tv_nsec != was.st_ctim.tv_nsec);
}

}  // namespace

// #pragma mark - MonitorWatch

uint32 MonitorWatch::Flags() const
{
	uint32 flags = 0;
	for (const MonitorSubscriber& s : subscribers)
		flags |= s.flags;
	return flags;
}

// An entry served by a directory is looked up by name there, and the inode check rejects another
// file that has since taken the name. A watch with its own directory handle asks the descriptor,
// which stays right across renames.
bool MonitorWatch::Stat(struct stat* st) const
{
	if (server != nullptr) {
		return fstatat(server->dir->fd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0
			&& st->st_ino == node.node;
	}
	return dir && fstat(dir->fd, st) == 0;
}

void MonitorWatch::RememberCreated(const std::string& entry, ino_t ino)
{
	if (!recent)
		recent = std::make_unique<Recent>();
	// Drops the older pairing of this name first, or byNode would go on leading from the old node
	// to a name that is now another node's. The older record in order stays until it reaches the
	// front.
	ForgetCreated(entry);
	recent->byName[entry] = ino;
	recent->byNode[ino] = entry;
	bigtime_t now = system_time();
	recent->order.push_back(Recent::Made{now, entry, ino});
	AgeRecent(now);
}

// Records stand in order of time, so only the front needs looking at. With 17001 records, all but
// the newest older than ten seconds, 105 are dropped and kMinRecent (16896) stay. When the newest
// is too old as well, quiet holds and all go.
void MonitorWatch::AgeRecent(bigtime_t now)
{
	if (!recent)
		return;
	std::deque<Recent::Made>& order = recent->order;
	// Once nothing has been made for kKeepRecent, nothing older is kept.
	bool quiet = !order.empty() && now - order.back().when > kKeepRecent;
	while (!order.empty()
		&& (order.size() > kMaxRecent
			|| ((order.size() > kMinRecent || quiet) && now - order.front().when > kKeepRecent))) {
		const Recent::Made& oldest = order.front();
		auto it = recent->byName.find(oldest.name);
		// The name may have been made again with another node since; then only this stale record
		// goes and the newer pairing stays.
		if (it != recent->byName.end() && it->second == oldest.node)
			ForgetCreated(oldest.name);
		// Popped last, because oldest refers into the deque.
		order.pop_front();
	}
	if (order.empty())
		recent.reset();
}

ino_t MonitorWatch::ForgetCreated(const std::string& entry)
{
	if (!recent)
		return kUnknownNode;
	auto it = recent->byName.find(entry);
	if (it == recent->byName.end())
		return kUnknownNode;
	ino_t node = it->second;
	// With hard links, a later name may have taken over the node's place in byNode; that one is
	// left alone.
	auto back = recent->byNode.find(it->second);
	if (back != recent->byNode.end() && back->second == entry)
		recent->byNode.erase(back);
	recent->byName.erase(it);
	// Its place in the order goes when it comes to the front.
	return node;
}

// The pointer leads into the table, so it must not be kept past the next call that remembers or
// forgets entries.
const std::string* MonitorWatch::RecentName(ino_t node) const
{
	if (!recent)
		return nullptr;
	auto it = recent->byNode.find(node);
	return it != recent->byNode.end() ? &it->second : nullptr;
}

// #pragma mark - WatchTable

MonitorWatch* WatchTable::ByWd(int wd) const
{
	auto it = fByWd.find(wd);
	return it != fByWd.end() ? it->second : nullptr;
}

MonitorWatch* WatchTable::ByNode(const node_ref& node) const
{
	auto it = fByNode.find(node);
	return it != fByNode.end() ? it->second.get() : nullptr;
}

// fByNode owns the watch; fByWd and the server's served map hold plain pointers to it. The node
// must not have a watch yet: assigning over one would destroy it while those maps still pointed to
// it.
MonitorWatch* WatchTable::Add(std::unique_ptr<MonitorWatch> watch)
{
	MonitorWatch* added = watch.get();
	if (added->server != nullptr)
		added->server->served[added->name] = added;
	if (added->wd >= 0)
		fByWd[added->wd] = added;
	fByNode[added->node] = std::move(watch);
	return added;
}

void WatchTable::SetWd(MonitorWatch* watch, int wd)
{
	if (watch->wd >= 0)
		fByWd.erase(watch->wd);
	watch->wd = wd;
	if (wd >= 0)
		fByWd[wd] = watch;
}

// Takes the entries served by this watch along, since they are reached only through its directory.
// No pointer to any of them may be used afterwards.
void WatchTable::Erase(MonitorWatch* watch)
{
	std::vector<MonitorWatch*> served;
	for (auto& [name, entry] : watch->served)
		served.push_back(entry);
	for (MonitorWatch* entry : served) {
		entry->server = nullptr;
		// Copied, because erasing destroys the watch that holds the node.
		node_ref key = entry->node;
		fByNode.erase(key);
	}
	watch->served.clear();
	if (watch->server != nullptr) {
		// After a move the name can belong to another watch, so the pointer is compared before
		// anything is erased.
		auto it = watch->server->served.find(watch->name);
		if (it != watch->server->served.end() && it->second == watch)
			watch->server->served.erase(it);
	}
	if (watch->wd >= 0) {
		auto it = fByWd.find(watch->wd);
		if (it != fByWd.end() && it->second == watch)
			fByWd.erase(it);
	}
	node_ref key = watch->node;   // the watch goes with its entry
	fByNode.erase(key);
}

// Hands a served entry to another directory or, when to is null, ends its watch and destroys it.
// The old name is released only if it still leads to this entry: _MovedFrom has taken it out
// already, and a newer entry may be using it.
void WatchTable::MoveServed(MonitorWatch* entry, MonitorWatch* to, const std::string& name)
{
	MonitorWatch* from = entry->server;
	if (from != nullptr) {
		auto it = from->served.find(entry->name);
		if (it != from->served.end() && it->second == entry)
			from->served.erase(it);
	}
	if (to == nullptr) {
		entry->server = nullptr;
		node_ref key = entry->node;
		fByNode.erase(key);
		return;
	}
	// Whatever was served under that name there has been replaced.
	auto there = to->served.find(name);
	if (there != to->served.end() && there->second != entry) {
		MonitorWatch* replaced = there->second;
		to->served.erase(there);
		replaced->server = nullptr;
		node_ref key = replaced->node;
		fByNode.erase(key);
	}
	entry->server = to;
	entry->name = name;
	entry->parentNode = to->node.node;
	to->served[name] = entry;
}

// #pragma mark - parsing

bool lacks_second_half(const std::vector<MonitorEvent>& events)
{
	// Holds the cookies of moves whose second half has not been seen. From 7, to 7, from 9 leaves
	// 9 open and gives true. A move to an unwatched place looks the same, as its second half never
	// comes.
	std::unordered_set<uint32> open;
	for (const MonitorEvent& e : events) {
		if (e.mask & IN_MOVED_FROM)
			open.insert(e.cookie);
		else if (e.mask & IN_MOVED_TO)
			open.erase(e.cookie);
	}
	return !open.empty();
}

// Each record is a header followed by len bytes of name, padded with zeros, which strnlen cuts
// off. With a 16-byte header and len 16 the next record starts 32 bytes on. An incomplete record
// at the end is left out.
void parse_events(const char* buffer, size_t length, std::vector<MonitorEvent>* events)
{
	size_t pos = 0;
	while (pos + sizeof(inotify_event) <= length) {
		inotify_event header;
		// Copied out, as the buffer position need not be aligned for the struct.
		memcpy(&header, buffer + pos, sizeof(header));
		size_t end = pos + sizeof(inotify_event) + header.len;
		if (end > length)
			break;
		const char* name = buffer + pos + sizeof(inotify_event);
		events->push_back(MonitorEvent{header.wd, header.mask, header.cookie,
			header.len > 0 ? std::string(name, strnlen(name, header.len)) : std::string()});
		pos = end;
	}
}

// #pragma mark - EventTranslator

void EventTranslator::Translate(const std::vector<MonitorEvent>& events)
{
	// The events are handled as one batch: the halves of a move are paired, and repeated status
	// changes merged, only within a single call.
	for (const MonitorEvent& e : events) {
		if (e.mask & IN_Q_OVERFLOW) {
			_Overflow();
			continue;
		}
		MonitorWatch* dir = fTable.ByWd(e.wd);
		// Events can still be queued for a watch that has already been dropped.
		if (dir == nullptr)
			continue;
		if (e.mask & IN_IGNORED) {
			_Ignored(dir);
			continue;
		}
		// An event with a name concerns an entry of the directory; one without concerns the
		// watched directory itself.
		if (!e.name.empty()) {
			if (e.mask & IN_CREATE)
				_Created(dir, e.name);
			else if (e.mask & IN_DELETE)
				_Removed(dir, e.name);
			else if (e.mask & IN_MOVED_FROM)
				_MovedFrom(dir, e);
			else if (e.mask & IN_MOVED_TO)
				_MovedTo(dir, e);
			else if (e.mask & (IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE))
				_EntryChanged(dir, e);
			continue;
		}
		if (e.mask & IN_DELETE_SELF)
			_SelfRemoved(dir);
		if (e.mask & IN_MOVE_SELF)
			_SelfMoved(dir);
		if (e.mask & (IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE))
			_Changed(dir, e.mask);
	}
	// What is unpaired by now is told as a move to an unwatched place.
	for (const PendingMove& move : fMoves) {
		if (!move.paired)
			_MovedOut(move);
	}
	// Pending moves hold plain pointers to watches, so they must not outlive the batch.
	fMoves.clear();
	fStatSent.clear();
}

void EventTranslator::_Overflow()
{
	for (auto& [node, watch] : fTable.All()) {
		// Events were lost, so the remembered state is read afresh; otherwise the next change
		// would be compared with a state from before the gap. If that fails, haveLast turns false
		// and no attribute guess is made for this watch.
		if (watch->haveLast)
			watch->haveLast = watch->Stat(&watch->last);
		for (const MonitorSubscriber& s : watch->subscribers) {
			bool known = false;
			for (const BMessenger& m : fOverflowed)
				known |= m == s.target;
			if (!known)
				fOverflowed.push_back(s.target);
		}
	}
}

void EventTranslator::_Ignored(MonitorWatch* dir)
{
	// Pending moves out of this directory point to the watch that is about to go, so they are
	// settled before the Erase. An unpaired entry is no longer in served, where Erase would find
	// it, and is ended here.
	for (auto it = fMoves.begin(); it != fMoves.end();) {
		if (it->from != dir) {
			++it;
			continue;
		}
		if (it->entry != nullptr && !it->paired)
			fTable.MoveServed(it->entry, nullptr, it->name);
		it = fMoves.erase(it);
	}
	fTable.Erase(dir);
}

void EventTranslator::_Created(MonitorWatch* dir, const std::string& name)
{
	// The event brings only the name, so the node is read from the directory as it is now.
	struct stat st;
	// Gone already: neither its creation nor its removal is told.
	if (fstatat(dir->dir->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
		return;
	dir->RememberCreated(name, st.st_ino);
	BMessage m = notice(B_ENTRY_CREATED, dir->node.device, st.st_ino);
	m.AddInt64("directory", (int64)dir->node.node);
	m.AddString("name", name.c_str());
	_Send(*dir, B_WATCH_DIRECTORY, std::move(m));
}

void EventTranslator::_Removed(MonitorWatch* dir, const std::string& name)
{
	ino_t node = dir->ForgetCreated(name);
	MonitorWatch* entry = nullptr;
	auto served = dir->served.find(name);
	if (served != dir->served.end()) {
		entry = served->second;
		// A served entry's own node takes precedence over the remembered one.
		node = entry->node.node;
	}
	BMessage m = notice(B_ENTRY_REMOVED, dir->node.device, node);
	m.AddInt64("directory", (int64)dir->node.node);
	m.AddString("name", name.c_str());
	// Targets of the directory and of the entry are gathered into one list, so a target watching
	// both gets one notice. This must precede the Erase, which destroys the entry's subscribers.
	_AddTargets(*dir, B_WATCH_DIRECTORY);
	if (entry != nullptr)
		_AddTargets(*entry, B_WATCH_NAME);
	_Deliver(std::move(m));
	if (entry != nullptr) {
		fTable.Erase(entry);
		_Unsettle(dir);
	}
}

void EventTranslator::_MovedFrom(MonitorWatch* dir, const MonitorEvent& event)
{
	ino_t node = dir->ForgetCreated(event.name);
	MonitorWatch* entry = nullptr;
	auto served = dir->served.find(event.name);
	if (served != dir->served.end()) {
		entry = served->second;
		node = entry->node.node;
		// Out of the name's way until the other half of the move is seen.
		dir->served.erase(served);
	}
	// Nothing is sent yet: _MovedTo, _MovedOut or _Ignored settles the move.
	fMoves.push_back(PendingMove{event.cookie, dir, event.name, node, entry, false});
}

void EventTranslator::_MovedTo(MonitorWatch* dir, const MonitorEvent& event)
{
	PendingMove* from = nullptr;
	for (PendingMove& p : fMoves) {
		if (!p.paired && p.cookie == event.cookie)
			from = &p;
	}
	// Without a first half the entry came from an unwatched place: "from directory" is -1 and
	// "from name" is empty. The node is then read by the new name.
	ino_t node = from != nullptr ? from->node : kUnknownNode;
	struct stat st;
	if (node == kUnknownNode
		&& fstatat(dir->dir->fd, event.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
		node = st.st_ino;
	if (node != kUnknownNode)
		dir->RememberCreated(event.name, node);
	BMessage m = moved_notice(dir->node.device, node,
		from != nullptr ? (int64)from->from->node.node : -1, (int64)dir->node.node, event.name,
		from != nullptr ? from->name : std::string());
	_AddTargets(*dir, B_WATCH_DIRECTORY);
	if (from != nullptr && from->from != dir)
		_AddTargets(*from->from, B_WATCH_DIRECTORY);
	if (from != nullptr && from->entry != nullptr)
		_AddTargets(*from->entry, B_WATCH_NAME);
	_Deliver(std::move(m));
	if (from == nullptr)
		return;
	// Keeps Translate from telling this move again as a move out.
	from->paired = true;
	if (from->entry != nullptr) {
		fTable.MoveServed(from->entry, dir, event.name);
		_Unsettle(from->from);
		_Unsettle(dir);
	}
}

void EventTranslator::_MovedOut(const PendingMove& move)
{
	// The new name is not known, so the old one is given for both.
	BMessage m = moved_notice(move.from->node.device, move.node, (int64)move.from->node.node, -1,
		move.name, move.name);
	_AddTargets(*move.from, B_WATCH_DIRECTORY);
	if (move.entry != nullptr)
		_AddTargets(*move.entry, B_WATCH_NAME);
	_Deliver(std::move(m));
	if (move.entry != nullptr) {
		// No path leads to it any more: its watch ends here.
		fTable.MoveServed(move.entry, nullptr, move.name);
		_Unsettle(move.from);
	}
}

void EventTranslator::_EntryChanged(MonitorWatch* dir, const MonitorEvent& event)
{
	// Entries that nobody watches themselves are not in served, and their changes are passed over.
	auto served = dir->served.find(event.name);
	if (served != dir->served.end())
		_Changed(served->second, event.mask);
}

void EventTranslator::_SelfRemoved(MonitorWatch* dir)
{
	// Directory and name are those last remembered. The watch stays until IN_IGNORED reaches
	// _Ignored.
	BMessage m = notice(B_ENTRY_REMOVED, dir->node.device, dir->node.node);
	m.AddInt64("directory", (int64)dir->parentNode);
	m.AddString("name", dir->name.c_str());
	_Send(*dir, B_WATCH_NAME, std::move(m));
}

void EventTranslator::_SelfMoved(MonitorWatch* dir)
{
	// The event does not say where the directory went, so its present entry is looked up. If that
	// fails, the new directory is unknown and the old name stays.
	ino_t from = dir->parentNode, to = kUnknownNode;
	std::string fromName = dir->name;
	DirHandlePtr up;
	std::string leaf;
	if (entry_of_directory(dir->dir, &up, &leaf) == B_OK) {
		to = up->node;
		dir->name = leaf;
	}
	dir->parentNode = to;
	_Send(*dir, B_WATCH_NAME,
		moved_notice(dir->node.device, dir->node.node, (int64)from, (int64)to, dir->name, fromName));
}

void EventTranslator::_Changed(MonitorWatch* watch, uint32 mask)
{
	bool attrChanged = false;
	if (watch->haveLast) {
		struct stat now;
		if (watch->Stat(&now)) {
			// The state is read now, not when the event arose. Of two queued attribute changes,
			// the first sees the change time moved and the second sees no difference, so one
			// B_ATTR_CHANGED goes out.
			attrChanged = (mask & IN_ATTRIB) && only_change_time(watch->last, now);
			watch->last = now;
		}
	}
	// Ten writes to a node in one batch give one B_STAT_CHANGED.
	if (fStatSent.insert(watch->node).second) {
		_Send(*watch, B_WATCH_STAT, notice(B_STAT_CHANGED, watch->node.device, watch->node.node));
	}
	if (attrChanged)
		_Send(*watch, B_WATCH_ATTR, notice(B_ATTR_CHANGED, watch->node.device, watch->node.node));
}

void EventTranslator::_Send(const MonitorWatch& watch, uint32 flag, BMessage&& message)
{
	_AddTargets(watch, flag);
	_Deliver(std::move(message));
}

void EventTranslator::_AddTargets(const MonitorWatch& watch, uint32 flag)
{
	for (const MonitorSubscriber& s : watch.subscribers) {
		if (!(s.flags & flag))
			continue;
		bool already = false;
		for (const BMessenger& m : fTargets)
			already |= m == s.target;
		if (!already)
			fTargets.push_back(s.target);
	}
}

void EventTranslator::_Deliver(BMessage&& message)
{
	// All targets but the last get a copy and the last takes the message itself. Writing i + 1
	// keeps an empty list from wrapping below zero. The list is cleared for the next notice.
	for (size_t i = 0; i + 1 < fTargets.size(); i++)
		fNotices.push_back(MonitorNotice{fTargets[i], message});
	if (!fTargets.empty())
		fNotices.push_back(MonitorNotice{fTargets.back(), std::move(message)});
	fTargets.clear();
}

void EventTranslator::_Unsettle(MonitorWatch* dir)
{
	// Notes each directory once, by node rather than by pointer, so that the note outlasts the
	// watch.
	for (const node_ref& n : fUnsettled) {
		if (n == dir->node)
			return;
	}
	fUnsettled.push_back(dir->node);
}

}  // namespace kit_private
