// The node monitor over inotify. One kit thread reads the events, has them
// translated into notices (NodeMonitorEvents.cpp) and delivers them; each
// target has an outbox, so a target whose queue is full holds up nobody else.
//
// inotify watches paths: a directory is watched through its registry handle
// (/proc/self/fd/N, which stays right through renames); any other node is
// served by the watch of a directory it is in, through its name there.
// Setting a directory's watch reads nothing of the directory.
#include "NodeMonitor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "DirectoryRegistry.h"
#include "EntryRef.h"
#include "Handler.h"
#include "Looper.h"
#include "Message.h"
#include "Messenger.h"
#include "Node.h"
#include "NodeMonitorEvents.h"
#include "OS.h"

using kit_private::DirHandlePtr;
using kit_private::EventTranslator;
using kit_private::MonitorEvent;
using kit_private::MonitorNotice;
using kit_private::MonitorSubscriber;
using kit_private::MonitorWatch;
using kit_private::WatchTable;

namespace {

// A target whose queue stays full this long, or that falls this many notices
// behind, loses its notices for one overflow notice, sent when it has room
// again: re-reading is then cheaper than catching up.
const bigtime_t kBlockedLimit = 1000000;
std::atomic<bigtime_t> sBlockedLimit{kBlockedLimit};   // tests may lift it
const size_t kMaxPending = 16384;
// A backlog that removal notices keep joining while the target's queue is
// full is given up far sooner: the listing after the loss reads what is
// left of the directory, less than the notices tell of, and costs less than
// handling them one by one (a pane behind a burst removing 100,000 entries
// spends less than half the processor time, and is exact sooner).
const size_t kMaxPendingRemovals = 2048;
// A target whose queue is full is tried again this soon: a looper empties
// its queue in far less than a millisecond, and waiting longer would cap a
// burst at a queue's worth per wait.
const long kRetryNanoseconds = 100000;
// The least time between two drains of the kernel's queue while events keep
// coming (microseconds): far below what a user notices, and the kernel's
// queue (16,384 events) holds well over this much of any burst.
const bigtime_t kDrainGap = 500;
// This many events within kDrainGap are taken for a burst (a file made
// and written is two or three).
const size_t kBurstEvents = 8;

const uint32 kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_EXCL_UNLINK;
const uint32 kChangeEvents = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE;

// The mask of a watched directory: what its own watchers ask for, and what
// its served entries need (their changes and their names' comings and goings).
uint32 inotify_mask(const MonitorWatch& dir)
{
	uint32 flags = dir.Flags();
	uint32 mask = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
	if (flags & (B_WATCH_STAT | B_WATCH_ATTR))
		mask |= kChangeEvents;
	if ((flags & B_WATCH_DIRECTORY) || !dir.served.empty())
		mask |= kEntryEvents;
	if (!dir.served.empty())
		mask |= kChangeEvents;
	return mask;
}

std::string fd_path(int fd)
{
	return "/proc/self/fd/" + std::to_string(fd);
}

// Whether a backlog the target had no room for is one of removals.
bool removals_behind(const std::deque<BMessage>& pending)
{
	int32 opcode = 0;
	return pending.size() > kMaxPendingRemovals
		&& pending.back().FindInt32("opcode", &opcode) == B_OK && opcode == B_ENTRY_REMOVED;
}

struct Outbox {
	BMessenger target;
	std::deque<BMessage> pending;
	bool lost = false;
	bigtime_t blockedSince = 0;
	// The overflow notice of a loss, made once: it names every node the
	// target watches (a pane watches every entry made in its directory),
	// too much to make again each time a full queue is tried.
	std::unique_ptr<BMessage> overflow;
};

class Monitor {
public:
	static Monitor& Get()
	{
		// Never destroyed; its thread is stopped and joined at exit.
		static Monitor* instance = new Monitor;
		return *instance;
	}

	status_t WatchNode(const node_ref& node, uint32 flags, const BMessenger& target,
		const entry_ref* where = nullptr);
	status_t StopAll(const BMessenger& target);
	void Suspend(bool suspended);
	bool Idle();
	void Stop();

private:
	status_t StartLocked();
	void Run();
	status_t LocateLocked(const node_ref& node, uint32 flags, std::unique_ptr<MonitorWatch>* out);
	status_t PlaceLocked(MonitorWatch* dir, const std::string& name, const node_ref& node,
		uint32 flags, std::unique_ptr<MonitorWatch>* out);
	status_t SearchUnlocked(std::unique_lock<std::mutex>& guard, const node_ref& node,
		uint32 flags, std::unique_ptr<MonitorWatch>* out);
	status_t AddLocked(MonitorWatch* watch, uint32 flags, const BMessenger& target);
	status_t ApplyLocked(MonitorWatch* watch);
	status_t ApplyDirectoryLocked(MonitorWatch* dir);
	void SettleLocked(MonitorWatch* watch);
	size_t DrainLocked(bool onMonitorThread = false);
	BMessage OverflowNotice(const BMessenger& target);

	void Queue(const BMessenger& target, BMessage message);
	Outbox& OutboxFor(const BMessenger& target);
	void Flush();

	std::mutex fLock;
	bool fStarted = false;
	std::atomic<bool> fStopping{false};
	pid_t fOwner = -1;
	std::thread fThread;
	int fInotify = -1;
	int fWake = -1;
	std::atomic<bool> fSuspended{false};
	WatchTable fTable;
	// Notices made under the lock, for the thread to queue.
	std::vector<MonitorNotice> fHandoff;
	std::vector<BMessenger> fHandoffOverflowed;
	std::unique_ptr<char[]> fBuffer;

	// The monitor thread's own.
	std::vector<Outbox> fOutboxes;
	std::atomic<bool> fDelivering{false};   // fOutboxes holds something
	bool fAging = false;                     // some directory remembers entries made
};

// For tests: searches of the watched directories wait here while held.
struct SearchGate {
	std::mutex lock;
	std::condition_variable changed;
	bool held = false;
	int32 waiting = 0;
};

SearchGate& search_gate()
{
	static SearchGate* gate = new SearchGate;
	return *gate;
}

void search_gate_wait()
{
	SearchGate& gate = search_gate();
	std::unique_lock<std::mutex> guard(gate.lock);
	gate.waiting++;
	gate.changed.wait(guard, [&] { return !gate.held; });
	gate.waiting--;
}

void stop_monitor_at_exit()
{
	Monitor::Get().Stop();
}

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
	fThread = std::thread([this] { Run(); });
	pthread_setname_np(fThread.native_handle(), "node_monitor");
	fOwner = getpid();
	fStarted = true;
	atexit(stop_monitor_at_exit);
	return B_OK;
}

// Ends the thread and waits for it. A forked child has no such thread.
void Monitor::Stop()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (!fStarted || fOwner != getpid() || !fThread.joinable())
			return;
		fStopping = true;
		uint64_t one = 1;
		(void)!write(fWake, &one, sizeof(one));
	}
	if (fThread.get_id() == std::this_thread::get_id()) {
		fThread.detach();
		return;
	}
	fThread.join();
}

// A watch of the entry name of the watched directory dir, if it is node.
status_t Monitor::PlaceLocked(MonitorWatch* dir, const std::string& name, const node_ref& node,
	uint32 flags, std::unique_ptr<MonitorWatch>* out)
{
	struct stat st;
	if (fstatat(dir->dir->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
		|| st.st_ino != node.node || st.st_dev != node.device)
		return B_ENTRY_NOT_FOUND;
	auto watch = std::make_unique<MonitorWatch>();
	watch->node = node;
	watch->parentNode = dir->node.node;
	watch->name = name;
	if (S_ISDIR(st.st_mode) && (flags & B_WATCH_DIRECTORY)) {
		// Its entries are watched: it needs a watch of its own.
		DirHandlePtr handle;
		if (kit_private::open_dir_handle(dir->dir->fd, name.c_str(), &handle) != B_OK
			|| handle->node != node.node || handle->device != node.device)
			return B_ENTRY_NOT_FOUND;
		watch->dir = handle;
	} else
		watch->server = dir;
	*out = std::move(watch);
	return B_OK;
}

// Where the node is without reading a directory: an entry a watched
// directory saw created (served by that directory), or a directory of the
// registry.
status_t Monitor::LocateLocked(const node_ref& node, uint32 flags,
	std::unique_ptr<MonitorWatch>* out)
{
	for (auto& [wd, dir] : fTable.Directories()) {
		if (dir->node.device != node.device)
			continue;
		const std::string* name = dir->RecentName(node.node);
		if (name != nullptr && PlaceLocked(dir, *name, node, flags, out) == B_OK)
			return B_OK;
	}
	DirHandlePtr handle;
	if (kit_private::find_dir_handle(node.device, node.node, &handle) == B_OK) {
		auto watch = std::make_unique<MonitorWatch>();
		watch->node = node;
		watch->dir = handle;
		DirHandlePtr up;
		std::string leaf;
		if (kit_private::entry_of_directory(handle, &up, &leaf) == B_OK && up != handle) {
			watch->parentNode = up->node;
			watch->name = leaf;
		}
		*out = std::move(watch);
		return B_OK;
	}
	return B_ENTRY_NOT_FOUND;
}

// Any other entry of a watched directory: found by reading the watched
// directories, with the lock let go meanwhile. A directory may hold a
// million entries; nobody else (a window entering a directory, the
// monitor's own thread) waits for that read. Comes back with the lock held
// and the events of meanwhile drained.
status_t Monitor::SearchUnlocked(std::unique_lock<std::mutex>& guard, const node_ref& node,
	uint32 flags, std::unique_ptr<MonitorWatch>* out)
{
	std::vector<DirHandlePtr> dirs;
	for (auto& [wd, dir] : fTable.Directories()) {
		if (dir->node.device == node.device)
			dirs.push_back(dir->dir);
	}
	guard.unlock();
	search_gate_wait();
	DirHandlePtr where;
	std::string name;
	for (const DirHandlePtr& handle : dirs) {
		int fd = openat(handle->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
		if (listing == nullptr) {
			if (fd >= 0)
				close(fd);
			continue;
		}
		while (struct dirent* d = readdir(listing)) {
			if (d->d_ino == node.node && strcmp(d->d_name, ".") != 0
				&& strcmp(d->d_name, "..") != 0) {
				name = d->d_name;
				break;
			}
		}
		closedir(listing);
		if (!name.empty()) {
			where = handle;
			break;
		}
	}
	guard.lock();
	DrainLocked();
	if (!where)
		return B_ENTRY_NOT_FOUND;
	// Placed only if that directory is still watched through that handle.
	MonitorWatch* dir = fTable.ByNode(node_ref(where->device, where->node));
	if (dir == nullptr || dir->wd < 0 || dir->dir != where)
		return B_ENTRY_NOT_FOUND;
	return PlaceLocked(dir, name, node, flags, out);
}

// Gives the kernel a watched directory's mask.
status_t Monitor::ApplyDirectoryLocked(MonitorWatch* dir)
{
	uint32 mask = inotify_mask(*dir);
	if (dir->wd >= 0 && mask == dir->appliedMask)
		return B_OK;
	int wd = inotify_add_watch(fInotify, fd_path(dir->dir->fd).c_str(), mask);
	if (wd < 0)
		return status_from_errno();
	if (dir->wd >= 0 && wd != dir->wd) {
		// The handle leads elsewhere now; leave the other watch as it was.
		MonitorWatch* other = fTable.ByWd(wd);
		if (other == nullptr)
			inotify_rm_watch(fInotify, wd);
		else
			inotify_add_watch(fInotify, fd_path(other->dir->fd).c_str(), inotify_mask(*other));
		return B_ENTRY_NOT_FOUND;
	}
	fTable.SetWd(dir, wd);
	dir->appliedMask = mask;
	return B_OK;
}

// Brings a watch in line with its watchers' flags.
status_t Monitor::ApplyLocked(MonitorWatch* watch)
{
	uint32 flags = watch->Flags();
	if (watch->IsServed() && (flags & B_WATCH_DIRECTORY)) {
		struct stat st;
		if (watch->Stat(&st) && S_ISDIR(st.st_mode)) {
			// A served directory whose entries are watched now: its own watch.
			DirHandlePtr handle;
			MonitorWatch* server = watch->server;
			if (kit_private::open_dir_handle(server->dir->fd, watch->name.c_str(), &handle) != B_OK
				|| handle->node != watch->node.node)
				return B_ENTRY_NOT_FOUND;
			auto it = server->served.find(watch->name);
			if (it != server->served.end() && it->second == watch)
				server->served.erase(it);
			watch->server = nullptr;
			watch->dir = handle;
			SettleLocked(server);
		}
	}
	status_t status = ApplyDirectoryLocked(watch->IsServed() ? watch->server : watch);
	if (status != B_OK)
		return status;
	if ((flags & B_WATCH_ATTR) && !watch->haveLast)
		watch->haveLast = watch->Stat(&watch->last);
	return B_OK;
}

// After a watcher or a served entry left: away when nothing needs it, else
// the mask that fits what is left.
void Monitor::SettleLocked(MonitorWatch* watch)
{
	if (!watch->subscribers.empty() || !watch->served.empty()) {
		ApplyLocked(watch);
		return;
	}
	MonitorWatch* server = watch->server;
	if (watch->wd >= 0)
		inotify_rm_watch(fInotify, watch->wd);
	fTable.Erase(watch);
	if (server != nullptr)
		SettleLocked(server);
}

status_t Monitor::WatchNode(const node_ref& node, uint32 flags, const BMessenger& target,
	const entry_ref* where)
{
	std::unique_lock<std::mutex> guard(fLock);
	// What happened before this call is told to the watchers of before.
	DrainLocked();
	MonitorWatch* watch = fTable.ByNode(node);
	if (flags == B_STOP_WATCHING) {
		if (watch == nullptr)
			return B_OK;
		auto& subs = watch->subscribers;
		for (auto it = subs.begin(); it != subs.end(); ++it) {
			if (it->target == target) {
				subs.erase(it);
				SettleLocked(watch);
				break;
			}
		}
		return B_OK;
	}
	status_t status = StartLocked();
	if (status != B_OK)
		return status;
	if (watch != nullptr)
		return AddLocked(watch, flags, target);
	std::unique_ptr<MonitorWatch> fresh;
	status = LocateLocked(node, flags, &fresh);
	if (status != B_OK && where != nullptr && where->name != nullptr) {
		// A burst's entries may be watched long after their creation was
		// told, when the monitor has let their names go: reading a large
		// directory for each of them would cost time quadratic in the burst.
		MonitorWatch* dir = fTable.ByNode(node_ref(where->device, where->directory));
		if (dir != nullptr && dir->wd >= 0 && dir->dir)
			status = PlaceLocked(dir, where->name, node, flags, &fresh);
	}
	if (status != B_OK) {
		status = SearchUnlocked(guard, node, flags, &fresh);
		// Someone else watched it meanwhile.
		if (MonitorWatch* other = fTable.ByNode(node))
			return AddLocked(other, flags, target);
		if (status != B_OK)
			return status;
	}
	fresh->subscribers.push_back(MonitorSubscriber{target, flags});
	MonitorWatch* server = fresh->server;
	if (server == nullptr) {
		int wd = inotify_add_watch(fInotify, fd_path(fresh->dir->fd).c_str(),
			inotify_mask(*fresh));
		if (wd < 0)
			return status_from_errno();
		if (fTable.ByWd(wd) != nullptr)
			return B_ENTRY_NOT_FOUND;   // another watch's node: never ours
		fresh->wd = wd;
		fresh->appliedMask = inotify_mask(*fresh);
	}
	watch = fTable.Add(std::move(fresh));
	status = server != nullptr ? ApplyDirectoryLocked(server) : B_OK;
	if (status != B_OK) {
		watch->subscribers.clear();
		SettleLocked(watch);
		return status;
	}
	if ((flags & B_WATCH_ATTR) && !watch->haveLast)
		watch->haveLast = watch->Stat(&watch->last);
	return B_OK;
}

// The target's flags for a node watched already.
status_t Monitor::AddLocked(MonitorWatch* watch, uint32 flags, const BMessenger& target)
{
	MonitorSubscriber* mine = nullptr;
	for (MonitorSubscriber& s : watch->subscribers) {
		if (s.target == target)
			mine = &s;
	}
	uint32 oldFlags = mine != nullptr ? mine->flags : 0;
	if (mine != nullptr)
		mine->flags = flags;
	else
		watch->subscribers.push_back(MonitorSubscriber{target, flags});
	status_t status = ApplyLocked(watch);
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
		SettleLocked(watch);
	}
	return status;
}

status_t Monitor::StopAll(const BMessenger& target)
{
	std::lock_guard<std::mutex> guard(fLock);
	DrainLocked();
	std::vector<node_ref> changed;
	for (auto& [node, watch] : fTable.All()) {
		auto& subs = watch->subscribers;
		size_t before = subs.size();
		for (auto it = subs.begin(); it != subs.end();) {
			if (it->target == target)
				it = subs.erase(it);
			else
				++it;
		}
		if (subs.size() != before)
			changed.push_back(node);
	}
	// Served entries first, so that their directories settle after them.
	for (int pass = 0; pass < 2; pass++) {
		for (const node_ref& node : changed) {
			MonitorWatch* watch = fTable.ByNode(node);
			if (watch != nullptr && watch->IsServed() == (pass == 0))
				SettleLocked(watch);
		}
	}
	return B_OK;
}

bool Monitor::Idle()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fHandoff.empty() && fHandoffOverflowed.empty() && !fDelivering;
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

BMessage Monitor::OverflowNotice(const BMessenger& target)
{
	BMessage message(B_NODE_MONITOR);
	message.AddInt32("opcode", B_NODE_MONITOR_OVERFLOW);
	std::lock_guard<std::mutex> guard(fLock);
	for (auto& [node, watch] : fTable.All()) {
		for (const MonitorSubscriber& s : watch->subscribers) {
			if (s.target == target) {
				message.AddInt32("device", (int32)node.device);
				message.AddInt64("node", (int64)node.node);
				break;
			}
		}
	}
	return message;
}

Outbox& Monitor::OutboxFor(const BMessenger& target)
{
	for (Outbox& o : fOutboxes) {
		if (o.target == target)
			return o;
	}
	fOutboxes.push_back(Outbox{target, {}, false, 0, nullptr});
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
		if (!o.pending.empty()) {
			// As many as the queue has room for, moved in one go.
			size_t sent = 0;
			status_t status = o.target.SendMessages(&o.pending, &sent);
			if (sent > 0)
				o.blockedSince = 0;
			if (status == B_WOULD_BLOCK || status == B_TIMED_OUT) {
				bigtime_t now = system_time();
				if (o.blockedSince == 0)
					o.blockedSince = now;
				if (now - o.blockedSince > sBlockedLimit.load() || removals_behind(o.pending)) {
					o.pending.clear();
					o.lost = true;
				}
			} else if (status != B_OK)
				dead = true;
		}
		if (!dead && o.pending.empty() && o.lost) {
			if (!o.overflow)
				o.overflow = std::make_unique<BMessage>(OverflowNotice(o.target));
			status_t status = o.target.SendMessage(o.overflow.get(), nullptr, 0);
			if (status == B_OK) {
				o.lost = false;
				o.blockedSince = 0;
				o.overflow.reset();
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
// that an event is judged by the watches at the time it happened. How many
// events there were.
size_t Monitor::DrainLocked(bool onMonitorThread)
{
	if (!fStarted || fSuspended)
		return 0;
	const size_t kBufferSize = 64 * 1024;
	if (!fBuffer)
		fBuffer.reset(new char[kBufferSize]);
	std::vector<MonitorEvent> events;
	// All of it, so that both halves of a move are seen together. A move
	// whose second half is not queued yet is waited for briefly, on the
	// monitor's own thread only: taken alone, it would read as a removal and
	// a creation (the row would leave its place).
	const int kWaitsForSecondHalf = 2;
	for (int waits = 0;;) {
		ssize_t got = read(fInotify, fBuffer.get(), kBufferSize);
		if (got > 0) {
			kit_private::parse_events(fBuffer.get(), (size_t)got, &events);
			continue;
		}
		if (!onMonitorThread || waits++ == kWaitsForSecondHalf
			|| !kit_private::lacks_second_half(events))
			break;
		struct pollfd more = {fInotify, POLLIN, 0};
		if (poll(&more, 1, 2) <= 0)
			break;
	}
	if (events.empty())
		return 0;
	EventTranslator translator(fTable);
	translator.Translate(events);
	bigtime_t now = system_time();
	for (auto& [wd, dir] : fTable.Directories())
		dir->AgeRecent(now);
	for (const node_ref& node : translator.Unsettled()) {
		if (MonitorWatch* dir = fTable.ByNode(node))
			SettleLocked(dir);
	}
	bool any = !translator.Notices().empty() || !translator.Overflowed().empty();
	for (MonitorNotice& n : translator.Notices())
		fHandoff.push_back(std::move(n));
	for (const BMessenger& m : translator.Overflowed())
		fHandoffOverflowed.push_back(m);
	// The monitor's own thread hands them over as it leaves the lock.
	if (any && !onMonitorThread) {
		uint64_t one = 1;
		(void)!write(fWake, &one, sizeof(one));
	}
	return events.size();
}

void Monitor::Run()
{
	// Above the threads that list directories (urgent priority) and read
	// them meanwhile: the kernel's queue must be drained before it fills.
	// Without the right to raise it, it stays as it is.
	setpriority(PRIO_PROCESS, (id_t)gettid(), -16);
	bigtime_t lastBurst = 0;   // when a drain last found a burst's events
	// Events found since windowStart, toward telling a burst.
	bigtime_t windowStart = 0;
	size_t windowEvents = 0;
	while (!fStopping) {
		bool suspended = fSuspended;
		// In a burst the events are let gather for kDrainGap between
		// drains: a drain a hundred events, not one or two (each costs a
		// poll, reads and the lock). Lone changes are read at once.
		bigtime_t sinceEvents = system_time() - lastBurst;
		bool gathering = sinceEvents < kDrainGap;
		struct pollfd fds[2] = {{fWake, POLLIN, 0}, {fInotify, POLLIN, 0}};
		struct timespec retry = {0, kRetryNanoseconds};
		struct timespec gather = {0, (long)(kDrainGap - sinceEvents) * 1000};
		struct timespec aging = {1, 0};
		struct timespec* timeout = !fOutboxes.empty() ? &retry : fAging ? &aging : nullptr;
		if (gathering && !suspended && (timeout == nullptr || timeout->tv_sec > 0
				|| timeout->tv_nsec > gather.tv_nsec))
			timeout = &gather;
		if (ppoll(fds, suspended || gathering ? 1 : 2, timeout, nullptr) < 0 && errno != EINTR)
			snooze(kRetryNanoseconds / 1000);
		if (fds[0].revents & POLLIN) {
			uint64_t value;
			(void)!read(fWake, &value, sizeof(value));
		}
		if (fStopping)
			break;
		std::vector<MonitorNotice> out;
		std::vector<BMessenger> overflowed;
		{
			std::lock_guard<std::mutex> guard(fLock);
			bigtime_t now = system_time();
			if (now - lastBurst >= kDrainGap) {
				// A burst: many events within one gap, whether one drain finds
				// them or several (read as they come, a burst would never
				// gather: each drain would find one or two).
				if (now - windowStart > kDrainGap) {
					windowStart = now;
					windowEvents = 0;
				}
				windowEvents += DrainLocked(true);
				if (windowEvents >= kBurstEvents) {
					lastBurst = now;
					windowStart = now;
					windowEvents = 0;
				}
			}
			// Entries made lately are let go in quiet times too.
			fAging = false;
			for (auto& [wd, dir] : fTable.Directories()) {
				dir->AgeRecent(now);
				fAging |= dir->recent != nullptr;
			}
			out.swap(fHandoff);
			overflowed.swap(fHandoffOverflowed);
			if (!out.empty() || !overflowed.empty())
				fDelivering = true;
		}
		for (MonitorNotice& o : out)
			Queue(o.target, std::move(o.message));
		for (const BMessenger& target : overflowed)
			OutboxFor(target).lost = true;
		Flush();
		fDelivering = !fOutboxes.empty();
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

namespace {

status_t watch_checked(const node_ref* node, uint32 flags, const BMessenger& target,
	const entry_ref* where)
{
	if (node == nullptr)
		return (flags & B_WATCH_MOUNT) ? B_NOT_SUPPORTED : B_BAD_VALUE;
	if ((flags & ~(uint32)B_WATCH_ALL) != 0)
		return (flags & B_WATCH_MOUNT) ? B_NOT_SUPPORTED : B_BAD_VALUE;
	if (!target.IsValid())
		return B_BAD_HANDLER;
	return Monitor::Get().WatchNode(*node, flags, target, where);
}

}  // namespace

status_t watch_node(const node_ref* node, uint32 flags, const BMessenger& target)
{
	return watch_checked(node, flags, target, nullptr);
}

status_t watch_node(const node_ref* node, uint32 flags, BHandler* handler, BLooper* looper)
{
	BMessenger target;
	status_t status = messenger_for(handler, looper, &target);
	return status == B_OK ? watch_node(node, flags, target) : status;
}

status_t watch_node(const entry_ref* where, const node_ref* node, uint32 flags, BHandler* handler)
{
	BMessenger target;
	status_t status = messenger_for(handler, nullptr, &target);
	return status == B_OK ? watch_checked(node, flags, target, where) : status;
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

bool node_monitor_idle()
{
	return Monitor::Get().Idle();
}

void node_monitor_set_blocked_limit(bigtime_t limit)
{
	sBlockedLimit = limit < 0 ? kBlockedLimit : limit;
}

void node_monitor_hold_searches(bool held)
{
	SearchGate& gate = search_gate();
	std::lock_guard<std::mutex> guard(gate.lock);
	gate.held = held;
	gate.changed.notify_all();
}

int32 node_monitor_waiting_searches()
{
	SearchGate& gate = search_gate();
	std::lock_guard<std::mutex> guard(gate.lock);
	return gate.waiting;
}

}  // namespace kit_private
