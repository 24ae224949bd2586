// The node monitor over inotify. One kit thread reads the events and turns
// them into notices; each target has an outbox, so a target whose queue is
// full holds up nobody else.
//
// inotify watches paths, so every watched node needs a place: a directory is
// reached through its registry handle (/proc/self/fd/N, which stays right
// through renames), any other node through a watched directory's handle and
// its name there. A watched directory remembers which node each of its names
// stands for, since inotify reports a removal by name only.
#include "NodeMonitor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "AppDefs.h"
#include "DirectoryRegistry.h"
#include "Handler.h"
#include "Looper.h"
#include "Message.h"
#include "Messenger.h"
#include "Node.h"
#include "OS.h"

using kit_private::DirRef;

namespace {

// A target whose queue stays full this long, or that falls this many notices
// behind, loses its notices for one overflow notice, sent when it has room
// again: re-reading is then cheaper than catching up.
const bigtime_t kBlockedLimit = 1000000;
const size_t kMaxPending = 4096;
const int kRetryMilliseconds = 2;
// Directories whose last watcher left stay watched (and their entries known)
// for a while: callers lift and restore a watch around each change they make
// themselves, and a large directory should not be read again each time.
const size_t kIdleDirectories = 8;
const ino_t kUnknown = (ino_t)-1;

uint32 inotify_mask(uint32 flags, bool isDirectory)
{
	// Always: to keep track of the node itself.
	uint32 mask = IN_MOVE_SELF | IN_DELETE_SELF;
	if (flags & B_WATCH_STAT)
		mask |= IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE;
	if (flags & B_WATCH_ATTR)
		mask |= IN_ATTRIB;
	if ((flags & B_WATCH_DIRECTORY) && isDirectory)
		mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_EXCL_UNLINK;
	return mask;
}

std::string fd_path(int fd)
{
	return "/proc/self/fd/" + std::to_string(fd);
}

BMessage notice(int32 opcode, dev_t device, ino_t node)
{
	BMessage message(B_NODE_MONITOR);
	message.AddInt32("opcode", opcode);
	message.AddInt32("device", (int32)device);
	message.AddInt64("node", (int64)node);
	return message;
}

struct Subscriber {
	BMessenger target;
	uint32 flags;
};

struct Watch {
	node_ref node;
	int wd = -1;
	// Reached through its own handle (a directory whose entries are
	// watched); any other node is reached through parent and name, which
	// keeps no descriptor open for it.
	bool isDirectory = false;
	bool nodeIsDirectory = false;
	DirRef dir;                  // a directory's own handle
	DirRef parent;               // where another node was last seen
	std::string name;
	ino_t parentNode = kUnknown;
	ino_t previousParent = kUnknown;
	bool moved = false;          // moved between watched directories in this batch
	std::vector<Subscriber> subscribers;
	bool listed = false;         // children known: a watcher has B_WATCH_DIRECTORY
	bool idle = false;           // no watchers left, kept for a while
	std::unordered_map<std::string, ino_t> children;
	std::unordered_map<ino_t, std::string> names;
	struct stat last;
	bool haveLast = false;

	uint32 Flags() const
	{
		uint32 flags = 0;
		for (const Subscriber& s : subscribers)
			flags |= s.flags;
		return flags;
	}

	void AddChild(const std::string& child, ino_t ino)
	{
		auto it = children.find(child);
		if (it != children.end())
			names.erase(it->second);
		children[child] = ino;
		names[ino] = child;
	}

	ino_t RemoveChild(const std::string& child)
	{
		auto it = children.find(child);
		if (it == children.end())
			return kUnknown;
		ino_t ino = it->second;
		children.erase(it);
		auto n = names.find(ino);
		if (n != names.end() && n->second == child)
			names.erase(n);
		return ino;
	}

	bool Stat(struct stat* st) const
	{
		if (isDirectory)
			return fstat(dir->fd, st) == 0;
		return parent && fstatat(parent->fd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0
			&& st->st_ino == node.node;
	}
};

struct Event {
	int wd;
	uint32 mask;
	uint32 cookie;
	std::string name;
};

struct Outgoing {
	BMessenger target;
	BMessage message;
};

struct Outbox {
	BMessenger target;
	std::deque<BMessage> pending;
	bool lost = false;
	bigtime_t blockedSince = 0;
};

class Monitor {
public:
	static Monitor& Get()
	{
		// Never destroyed: its thread runs until the process ends.
		static Monitor* instance = new Monitor;
		return *instance;
	}

	status_t WatchNode(const node_ref& node, uint32 flags, const BMessenger& target);
	status_t StopAll(const BMessenger& target);
	void Suspend(bool suspended);

private:
	status_t StartLocked();
	void Run();
	status_t LocateLocked(const node_ref& node, uint32 flags, Watch* watch);
	status_t ApplyLocked(Watch* watch);
	void RemoveLocked(Watch* watch);
	void ReleaseLocked(Watch* watch);
	void ListLocked(Watch* watch);
	void DrainLocked();
	void ProcessLocked(std::vector<Event>& events, std::vector<Outgoing>* out,
		std::vector<BMessenger>* overflowed);
	void SendToLocked(const Watch& watch, uint32 flag, const BMessage& message,
		std::vector<Outgoing>* out);
	BMessage OverflowNotice(const BMessenger& target);

	void Queue(const BMessenger& target, BMessage message);
	Outbox& OutboxFor(const BMessenger& target);
	void Flush();

	std::mutex fLock;
	bool fStarted = false;
	int fInotify = -1;
	int fWake = -1;
	std::atomic<bool> fSuspended{false};
	std::unordered_map<int, std::unique_ptr<Watch>> fByWd;
	std::map<node_ref, Watch*> fByNode;
	std::deque<node_ref> fIdle;   // oldest first
	// Notices made under the lock, for the thread to queue.
	std::vector<Outgoing> fHandoff;
	std::vector<BMessenger> fHandoffOverflowed;
	std::unique_ptr<char[]> fBuffer;

	// The monitor thread's own.
	std::vector<Outbox> fOutboxes;
};

status_t Monitor::StartLocked()
{
	if (fStarted)
		return B_OK;
	fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fInotify < 0)
		return status_from_errno();
	fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fWake < 0) {
		status_t status = status_from_errno();
		close(fInotify);
		fInotify = -1;
		return status;
	}
	std::thread thread([this] { Run(); });
	pthread_setname_np(thread.native_handle(), "node_monitor");
	thread.detach();
	fStarted = true;
	return B_OK;
}

// Where the node is: a directory of the registry, or an entry of a watched
// directory (the place newly created entries are watched from).
status_t Monitor::LocateLocked(const node_ref& node, uint32 flags, Watch* watch)
{
	for (auto& [wd, other] : fByWd) {
		if (!other->listed || other->node.device != node.device)
			continue;
		auto it = other->names.find(node.node);
		if (it == other->names.end())
			continue;
		struct stat st;
		if (fstatat(other->dir->fd, it->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
			|| st.st_ino != node.node || st.st_dev != node.device)
			continue;
		watch->nodeIsDirectory = S_ISDIR(st.st_mode);
		if (watch->nodeIsDirectory && (flags & B_WATCH_DIRECTORY)) {
			DirRef dir;
			if (kit_private::open_dir_handle(other->dir->fd, it->second.c_str(), &dir) == B_OK
				&& dir->node == node.node && dir->device == node.device) {
				watch->isDirectory = true;
				watch->dir = dir;
				watch->parentNode = other->node.node;
				return B_OK;
			}
			continue;
		}
		watch->parent = other->dir;
		watch->name = it->second;
		watch->parentNode = other->node.node;
		return B_OK;
	}
	DirRef dir;
	if (kit_private::find_dir_handle(node.device, node.node, &dir) == B_OK) {
		watch->isDirectory = true;
		watch->nodeIsDirectory = true;
		watch->dir = dir;
		DirRef up;
		std::string leaf;
		if (kit_private::entry_of_directory(dir, &up, &leaf) == B_OK && up != dir)
			watch->parentNode = up->node;
		return B_OK;
	}
	return B_ENTRY_NOT_FOUND;
}

void Monitor::ListLocked(Watch* watch)
{
	watch->children.clear();
	watch->names.clear();
	int fd = openat(watch->dir->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
	if (listing == nullptr) {
		if (fd >= 0)
			close(fd);
		return;
	}
	while (struct dirent* d = readdir(listing)) {
		if (strcmp(d->d_name, ".") != 0 && strcmp(d->d_name, "..") != 0)
			watch->AddChild(d->d_name, d->d_ino);
	}
	closedir(listing);
}

// Gives the kernel the watch's mask. The path is checked to still lead to
// the watch's node, and a watch that landed on another node is undone.
status_t Monitor::ApplyLocked(Watch* watch)
{
	uint32 flags = watch->Flags() | (watch->idle ? B_WATCH_DIRECTORY : 0);
	if ((flags & B_WATCH_DIRECTORY) && watch->nodeIsDirectory && !watch->isDirectory && watch->parent) {
		// Its entries are watched now: it needs a handle of its own.
		DirRef dir;
		if (kit_private::open_dir_handle(watch->parent->fd, watch->name.c_str(), &dir) != B_OK
			|| dir->node != watch->node.node || dir->device != watch->node.device)
			return B_ENTRY_NOT_FOUND;
		watch->isDirectory = true;
		watch->dir = dir;
		watch->parent.reset();
	}
	if (!watch->isDirectory && !watch->parent) {
		// Moved to where nobody watches: no path leads to it, so the kernel
		// keeps the mask it has (notices are picked by the watchers' flags).
		return watch->wd >= 0 ? B_OK : B_ENTRY_NOT_FOUND;
	}
	std::string path = watch->isDirectory ? fd_path(watch->dir->fd)
		: fd_path(watch->parent->fd) + "/" + watch->name;
	uint32 mask = inotify_mask(flags, watch->isDirectory) | (watch->isDirectory ? 0 : IN_DONT_FOLLOW);
	int wd = inotify_add_watch(fInotify, path.c_str(), mask);
	if (wd < 0)
		return status_from_errno();
	struct stat st;
	bool same = watch->Stat(&st) && st.st_dev == watch->node.device && st.st_ino == watch->node.node;
	if (!same || (watch->wd >= 0 && wd != watch->wd) || (watch->wd < 0 && fByWd.count(wd))) {
		auto other = fByWd.find(wd);
		if (other == fByWd.end())
			inotify_rm_watch(fInotify, wd);
		else if (other->second.get() != watch)
			ApplyLocked(other->second.get());   // put its own mask back
		return B_ENTRY_NOT_FOUND;
	}
	watch->wd = wd;
	bool list = (flags & B_WATCH_DIRECTORY) && watch->isDirectory;
	if (list && !watch->listed)
		ListLocked(watch);
	else if (!list) {
		watch->children.clear();
		watch->names.clear();
	}
	watch->listed = list;
	if ((flags & B_WATCH_ATTR) && !watch->haveLast)
		watch->haveLast = watch->Stat(&watch->last);
	return B_OK;
}

void Monitor::RemoveLocked(Watch* watch)
{
	if (watch->wd >= 0)
		inotify_rm_watch(fInotify, watch->wd);
	fByNode.erase(watch->node);
	fByWd.erase(watch->wd);
}

// The last watcher has left: a listed directory goes idle, anything else away.
void Monitor::ReleaseLocked(Watch* watch)
{
	if (!watch->listed) {
		RemoveLocked(watch);
		return;
	}
	watch->idle = true;
	ApplyLocked(watch);
	fIdle.push_back(watch->node);
	while (fIdle.size() > kIdleDirectories) {
		auto oldest = fByNode.find(fIdle.front());
		fIdle.pop_front();
		if (oldest != fByNode.end() && oldest->second->idle)
			RemoveLocked(oldest->second);
	}
}

status_t Monitor::WatchNode(const node_ref& node, uint32 flags, const BMessenger& target)
{
	std::lock_guard<std::mutex> guard(fLock);
	// What happened before this call is told to the watchers of before.
	DrainLocked();
	auto found = fByNode.find(node);
	Watch* watch = found != fByNode.end() ? found->second : nullptr;
	if (flags == B_STOP_WATCHING) {
		if (watch == nullptr)
			return B_OK;
		auto& subs = watch->subscribers;
		for (auto it = subs.begin(); it != subs.end(); ++it) {
			if (it->target == target) {
				subs.erase(it);
				break;
			}
		}
		if (subs.empty())
			ReleaseLocked(watch);
		else
			ApplyLocked(watch);
		return B_OK;
	}
	status_t status = StartLocked();
	if (status != B_OK)
		return status;
	if (watch == nullptr) {
		auto fresh = std::make_unique<Watch>();
		fresh->node = node;
		status = LocateLocked(node, flags, fresh.get());
		if (status != B_OK)
			return status;
		fresh->subscribers.push_back(Subscriber{target, flags});
		status = ApplyLocked(fresh.get());
		if (status != B_OK)
			return status;
		fByNode[node] = fresh.get();
		fByWd[fresh->wd] = std::move(fresh);
		return B_OK;
	}
	if (watch->idle) {
		watch->idle = false;
		for (auto it = fIdle.begin(); it != fIdle.end(); ++it) {
			if (*it == node) {
				fIdle.erase(it);
				break;
			}
		}
	}
	Subscriber* mine = nullptr;
	for (Subscriber& s : watch->subscribers) {
		if (s.target == target)
			mine = &s;
	}
	uint32 oldFlags = mine != nullptr ? mine->flags : 0;
	if (mine != nullptr)
		mine->flags = flags;
	else
		watch->subscribers.push_back(Subscriber{target, flags});
	status = ApplyLocked(watch);
	if (status != B_OK) {
		// Keep what was there before.
		for (auto it = watch->subscribers.begin(); it != watch->subscribers.end(); ++it) {
			if (it->target == target) {
				if (oldFlags != 0)
					it->flags = oldFlags;
				else
					watch->subscribers.erase(it);
				break;
			}
		}
		if (watch->subscribers.empty())
			ReleaseLocked(watch);
	}
	return status;
}

status_t Monitor::StopAll(const BMessenger& target)
{
	std::lock_guard<std::mutex> guard(fLock);
	DrainLocked();
	std::vector<Watch*> emptied, changed;
	for (auto& [wd, watch] : fByWd) {
		auto& subs = watch->subscribers;
		size_t before = subs.size();
		for (auto it = subs.begin(); it != subs.end();) {
			if (it->target == target)
				it = subs.erase(it);
			else
				++it;
		}
		if (subs.size() == before)
			continue;
		if (subs.empty())
			emptied.push_back(watch.get());
		else
			changed.push_back(watch.get());
	}
	for (Watch* w : changed)
		ApplyLocked(w);
	for (Watch* w : emptied)
		ReleaseLocked(w);
	return B_OK;
}

void Monitor::Suspend(bool suspended)
{
	fSuspended = suspended;
	std::lock_guard<std::mutex> guard(fLock);
	if (fWake >= 0) {
		uint64_t one = 1;
		(void)!write(fWake, &one, sizeof(one));
	}
}

void Monitor::SendToLocked(const Watch& watch, uint32 flag, const BMessage& message,
	std::vector<Outgoing>* out)
{
	for (const Subscriber& s : watch.subscribers) {
		if (s.flags & flag)
			out->push_back(Outgoing{s.target, message});
	}
}

BMessage Monitor::OverflowNotice(const BMessenger& target)
{
	BMessage message(B_NODE_MONITOR);
	message.AddInt32("opcode", B_NODE_MONITOR_OVERFLOW);
	std::lock_guard<std::mutex> guard(fLock);
	for (auto& [node, watch] : fByNode) {
		for (const Subscriber& s : watch->subscribers) {
			if (s.target == target) {
				message.AddInt32("device", (int32)node.device);
				message.AddInt64("node", (int64)node.node);
				break;
			}
		}
	}
	return message;
}

void Monitor::ProcessLocked(std::vector<Event>& events, std::vector<Outgoing>* out,
	std::vector<BMessenger>* overflowed)
{
	struct PendingMove {
		uint32 cookie;
		Watch* from;
		std::string name;
		ino_t node;
		bool paired;
	};
	std::vector<PendingMove> moves;
	std::vector<int> statSent;   // one stat notice per node and batch
	auto watchFor = [this](int wd) -> Watch* {
		auto it = fByWd.find(wd);
		return it != fByWd.end() ? it->second.get() : nullptr;
	};
	// The watch of a non-directory node that has just moved, if any.
	auto relocate = [this](dev_t device, ino_t node, Watch* to, const std::string& name) {
		auto it = fByNode.find(node_ref(device, node));
		if (it == fByNode.end() || it->second->isDirectory)
			return;
		Watch* w = it->second;
		w->previousParent = w->parentNode;
		w->parent = to != nullptr ? to->dir : nullptr;
		w->parentNode = to != nullptr ? to->node.node : kUnknown;
		w->name = name;
		w->moved = to != nullptr;
	};

	for (Event& e : events) {
		if (e.mask & IN_Q_OVERFLOW) {
			for (auto& [wd, w] : fByWd) {
				if (w->listed)
					ListLocked(w.get());
				if (w->haveLast)
					w->haveLast = w->Stat(&w->last);
				for (const Subscriber& s : w->subscribers) {
					bool known = false;
					for (const BMessenger& m : *overflowed)
						known |= m == s.target;
					if (!known)
						overflowed->push_back(s.target);
				}
			}
			continue;
		}
		Watch* w = watchFor(e.wd);
		if (w == nullptr)
			continue;
		dev_t device = w->node.device;
		if (e.mask & IN_IGNORED) {
			for (auto it = moves.begin(); it != moves.end();) {
				if (it->from == w)
					it = moves.erase(it);
				else
					++it;
			}
			fByNode.erase(w->node);
			fByWd.erase(e.wd);
			continue;
		}
		if (!e.name.empty()) {
			// An entry of a watched directory.
			if (!w->listed)
				continue;
			if (e.mask & IN_CREATE) {
				struct stat st;
				// Gone already: neither its creation nor its removal is told.
				if (fstatat(w->dir->fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
					continue;
				w->AddChild(e.name, st.st_ino);
				BMessage m = notice(B_ENTRY_CREATED, device, st.st_ino);
				m.AddInt64("directory", (int64)w->node.node);
				m.AddString("name", e.name.c_str());
				SendToLocked(*w, B_WATCH_DIRECTORY, m, out);
			} else if (e.mask & IN_DELETE) {
				ino_t node = w->RemoveChild(e.name);
				if (node == kUnknown)
					continue;
				BMessage m = notice(B_ENTRY_REMOVED, device, node);
				m.AddInt64("directory", (int64)w->node.node);
				m.AddString("name", e.name.c_str());
				SendToLocked(*w, B_WATCH_DIRECTORY, m, out);
			} else if (e.mask & IN_MOVED_FROM) {
				ino_t node = w->RemoveChild(e.name);
				if (node != kUnknown)
					moves.push_back(PendingMove{e.cookie, w, e.name, node, false});
			} else if (e.mask & IN_MOVED_TO) {
				PendingMove* from = nullptr;
				for (PendingMove& p : moves) {
					if (!p.paired && p.cookie == e.cookie)
						from = &p;
				}
				ino_t node = kUnknown;
				struct stat st;
				if (from != nullptr)
					node = from->node;
				else if (fstatat(w->dir->fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
					node = st.st_ino;
				if (node == kUnknown)
					continue;
				w->AddChild(e.name, node);
				BMessage m = notice(B_ENTRY_MOVED, device, node);
				m.AddInt64("from directory", from != nullptr ? (int64)from->from->node.node : -1);
				m.AddInt64("to directory", (int64)w->node.node);
				m.AddString("name", e.name.c_str());
				m.AddString("from name", from != nullptr ? from->name.c_str() : "");
				SendToLocked(*w, B_WATCH_DIRECTORY, m, out);
				if (from != nullptr) {
					from->paired = true;
					if (from->from != w)
						SendToLocked(*from->from, B_WATCH_DIRECTORY, m, out);
				}
				relocate(device, node, w, e.name);
			}
			continue;
		}
		// The watched node itself.
		if (e.mask & IN_DELETE_SELF) {
			BMessage m = notice(B_ENTRY_REMOVED, device, w->node.node);
			m.AddInt64("directory", (int64)w->parentNode);
			m.AddString("name", w->name.c_str());
			SendToLocked(*w, B_WATCH_NAME, m, out);
		}
		if (e.mask & IN_MOVE_SELF) {
			ino_t from = w->parentNode, to = kUnknown;
			std::string fromName = w->name;
			if (w->isDirectory) {
				DirRef up;
				std::string leaf;
				if (kit_private::entry_of_directory(w->dir, &up, &leaf) == B_OK) {
					to = up->node;
					w->name = leaf;
				}
				w->parentNode = to;
			} else if (w->moved) {
				from = w->previousParent;
				to = w->parentNode;
			} else {
				w->parent.reset();
				w->parentNode = kUnknown;
			}
			w->moved = false;
			BMessage m = notice(B_ENTRY_MOVED, device, w->node.node);
			m.AddInt64("from directory", (int64)from);
			m.AddInt64("to directory", (int64)to);
			m.AddString("name", w->name.c_str());
			m.AddString("from name", fromName.c_str());
			SendToLocked(*w, B_WATCH_NAME, m, out);
		}
		if (e.mask & (IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE)) {
			bool attrChanged = false;
			if ((e.mask & IN_ATTRIB) && w->haveLast) {
				struct stat now;
				if (w->Stat(&now)) {
					const struct stat& was = w->last;
					attrChanged = now.st_mode == was.st_mode && now.st_uid == was.st_uid
						&& now.st_gid == was.st_gid && now.st_nlink == was.st_nlink
						&& now.st_size == was.st_size
						&& now.st_mtim.tv_sec == was.st_mtim.tv_sec
						&& now.st_mtim.tv_nsec == was.st_mtim.tv_nsec
						&& now.st_atim.tv_sec == was.st_atim.tv_sec
						&& now.st_atim.tv_nsec == was.st_atim.tv_nsec
						&& (now.st_ctim.tv_sec != was.st_ctim.tv_sec
							|| now.st_ctim.tv_nsec != was.st_ctim.tv_nsec);
					w->last = now;
				}
			} else if (w->haveLast) {
				w->Stat(&w->last);
			}
			bool sent = false;
			for (int wd : statSent)
				sent |= wd == e.wd;
			if (!sent) {
				statSent.push_back(e.wd);
				SendToLocked(*w, B_WATCH_STAT, notice(B_STAT_CHANGED, device, w->node.node), out);
			}
			if (attrChanged)
				SendToLocked(*w, B_WATCH_ATTR, notice(B_ATTR_CHANGED, device, w->node.node), out);
		}
	}
	// Moved out to where nobody watches.
	for (PendingMove& p : moves) {
		if (p.paired)
			continue;
		BMessage m = notice(B_ENTRY_MOVED, p.from->node.device, p.node);
		m.AddInt64("from directory", (int64)p.from->node.node);
		m.AddInt64("to directory", -1);
		m.AddString("name", p.name.c_str());
		m.AddString("from name", p.name.c_str());
		SendToLocked(*p.from, B_WATCH_DIRECTORY, m, out);
		relocate(p.from->node.device, p.node, nullptr, p.name);
	}
}

Outbox& Monitor::OutboxFor(const BMessenger& target)
{
	for (Outbox& o : fOutboxes) {
		if (o.target == target)
			return o;
	}
	fOutboxes.push_back(Outbox{target, {}, false, 0});
	return fOutboxes.back();
}

void Monitor::Queue(const BMessenger& target, BMessage message)
{
	Outbox& o = OutboxFor(target);
	if (o.lost)
		return;   // the overflow notice stands for it
	o.pending.push_back(std::move(message));
	if (o.pending.size() > kMaxPending) {
		o.pending.clear();
		o.lost = true;
	}
}

void Monitor::Flush()
{
	std::vector<BMessenger> gone;
	for (auto it = fOutboxes.begin(); it != fOutboxes.end();) {
		Outbox& o = *it;
		bool dead = false;
		while (!o.pending.empty()) {
			status_t status = o.target.SendMessage(&o.pending.front(), nullptr, 0);
			if (status == B_OK) {
				o.pending.pop_front();
				o.blockedSince = 0;
				continue;
			}
			if (status == B_WOULD_BLOCK || status == B_TIMED_OUT) {
				bigtime_t now = system_time();
				if (o.blockedSince == 0)
					o.blockedSince = now;
				else if (now - o.blockedSince > kBlockedLimit) {
					o.pending.clear();
					o.lost = true;
				}
			} else
				dead = true;
			break;
		}
		if (!dead && o.pending.empty() && o.lost) {
			BMessage overflow = OverflowNotice(o.target);
			status_t status = o.target.SendMessage(&overflow, nullptr, 0);
			if (status == B_OK) {
				o.lost = false;
				o.blockedSince = 0;
			} else if (status != B_WOULD_BLOCK && status != B_TIMED_OUT)
				dead = true;
		}
		if (dead) {
			gone.push_back(o.target);
			it = fOutboxes.erase(it);
		} else if (o.pending.empty() && !o.lost)
			it = fOutboxes.erase(it);
		else
			++it;
	}
	// A target that is gone watches nothing any more.
	for (const BMessenger& target : gone)
		StopAll(target);
}

// Reads every event the kernel has queued and turns it into notices for
// the watchers as they are now. Callers that change watches drain first, so
// that an event is judged by the watches at the time it happened.
void Monitor::DrainLocked()
{
	if (!fStarted || fSuspended)
		return;
	const size_t kBufferSize = 64 * 1024;
	if (!fBuffer)
		fBuffer.reset(new char[kBufferSize]);
	std::vector<Event> events;
	// All of it, so that both halves of a move are seen together.
	for (;;) {
		ssize_t got = read(fInotify, fBuffer.get(), kBufferSize);
		if (got <= 0)
			break;
		for (ssize_t pos = 0; pos + (ssize_t)sizeof(inotify_event) <= got;) {
			const inotify_event* e = (const inotify_event*)(fBuffer.get() + pos);
			events.push_back(Event{e->wd, e->mask, e->cookie,
				e->len > 0 ? std::string(e->name, strnlen(e->name, e->len)) : std::string()});
			pos += sizeof(inotify_event) + e->len;
		}
	}
	if (events.empty())
		return;
	size_t before = fHandoff.size() + fHandoffOverflowed.size();
	ProcessLocked(events, &fHandoff, &fHandoffOverflowed);
	if (fHandoff.size() + fHandoffOverflowed.size() != before) {
		uint64_t one = 1;
		(void)!write(fWake, &one, sizeof(one));
	}
}

void Monitor::Run()
{
	for (;;) {
		bool suspended = fSuspended;
		struct pollfd fds[2] = {{fWake, POLLIN, 0}, {fInotify, POLLIN, 0}};
		int timeout = fOutboxes.empty() ? -1 : kRetryMilliseconds;
		if (poll(fds, suspended ? 1 : 2, timeout) < 0 && errno != EINTR)
			snooze(kRetryMilliseconds * 1000);
		if (fds[0].revents & POLLIN) {
			uint64_t value;
			(void)!read(fWake, &value, sizeof(value));
		}
		std::vector<Outgoing> out;
		std::vector<BMessenger> overflowed;
		{
			std::lock_guard<std::mutex> guard(fLock);
			DrainLocked();
			out.swap(fHandoff);
			overflowed.swap(fHandoffOverflowed);
		}
		for (Outgoing& o : out)
			Queue(o.target, std::move(o.message));
		for (const BMessenger& target : overflowed)
			OutboxFor(target).lost = true;
		Flush();
	}
}

status_t messenger_for(BHandler* handler, BLooper* looper, BMessenger* out)
{
	if (handler == nullptr && looper == nullptr)
		return B_BAD_VALUE;
	status_t status;
	*out = BMessenger(handler, looper, &status);
	return status;
}

}  // namespace

status_t watch_node(const node_ref* node, uint32 flags, const BMessenger& target)
{
	if (node == nullptr)
		return (flags & B_WATCH_MOUNT) ? B_NOT_SUPPORTED : B_BAD_VALUE;
	if ((flags & ~(uint32)B_WATCH_ALL) != 0)
		return (flags & B_WATCH_MOUNT) ? B_NOT_SUPPORTED : B_BAD_VALUE;
	if (!target.IsValid())
		return B_BAD_HANDLER;
	return Monitor::Get().WatchNode(*node, flags, target);
}

status_t watch_node(const node_ref* node, uint32 flags, BHandler* handler, BLooper* looper)
{
	BMessenger target;
	status_t status = messenger_for(handler, looper, &target);
	return status == B_OK ? watch_node(node, flags, target) : status;
}

status_t stop_watching(const BMessenger& target)
{
	return Monitor::Get().StopAll(target);
}

status_t stop_watching(BHandler* handler, BLooper* looper)
{
	BMessenger target;
	status_t status = messenger_for(handler, looper, &target);
	return status == B_OK ? stop_watching(target) : status;
}

namespace kit_private {

void node_monitor_suspend(bool suspended)
{
	Monitor::Get().Suspend(suspended);
}

}  // namespace kit_private
