/*
 * Shares one live DirHandle per directory, known by device and inode, and turns paths, descriptors
 * and node pairs into such handles. A fresh descriptor goes through adopt_path_fd to the registry,
 * which returns the live handle if there is one. A dying handle leaves its path and birth time
 * behind, from which find_dir_handle can reopen the directory and check that it is the same. One
 * mutex guards this state; as ~DirHandle takes it too, last references are let go after it is
 * released. resolve_entry splits a path into directory handle and leaf name.
 */
#include "DirectoryRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "MountTable.h"
#include "StorageDefs.h"

namespace kit_private {

namespace {

// Handles kept open although nobody holds them: enough for the directories a
// user moves between, few enough to leave the process its descriptors (an
// eighth of its limit, which may be as low as 64).
const size_t kRecentHandles = 128;

// A soft limit of 1024 gives 128 handles and one of 64 gives 8; one of 8 would give 1 but is
// raised to 2.
size_t recent_capacity()
{
	struct rlimit limit;
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
		return kRecentHandles;
	return std::clamp<size_t>(limit.rlim_cur / 8, 2, kRecentHandles);
}
// Remembered paths of closed handles.
const size_t kRememberedPaths = 16384;

// Inode numbers are unique only within one device, so neither half identifies a directory alone.
struct NodeKey {
	dev_t device;
	ino_t node;
	bool operator==(const NodeKey& o) const { return device == o.device && node == o.node; }
};

struct NodeKeyHash {
	size_t operator()(const NodeKey& k) const
	{
		return std::hash<uint64_t>()((uint64_t)k.node * 0x9E3779B97F4A7C15ull ^ (uint64_t)k.device);
	}
};

// A directory's birth time: an inode number is soon reused for a new
// directory (ext4 does at once), the birth time tells the two apart.
struct Birth {
	int64_t seconds = 0;
	uint32_t nanoseconds = 0;
	bool known = false;

	bool SameAs(const Birth& o) const
	{
		// A birth time unknown on either side counts as a match: where the file system tells none,
		// device and inode alone decide.
		return !known || !o.known || (seconds == o.seconds && nanoseconds == o.nanoseconds);
	}
};

Birth birth_of(int fd)
{
	Birth birth;
	struct statx sx;
	// The call can succeed without delivering a birth time, so the returned mask decides whether
	// the field may be used.
	if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
		birth.seconds = sx.stx_btime.tv_sec;
		birth.nanoseconds = sx.stx_btime.tv_nsec;
		birth.known = true;
	}
	return birth;
}

struct DirectoryRecord {
	// Weak, so that a record does not keep its directory open; callers and fRecent own the handle.
	std::weak_ptr<DirHandle> live;
	std::string path;                     // last known path, checked before use
	Birth birth;                          // of the directory the path was for
	// List iterators survive splicing and changes to other elements, so one can be stored here. It
	// dangles once its element is popped, so inRecent has to be cleared under the same lock.
	std::list<DirHandlePtr>::iterator recent;   // valid when inRecent
	bool inRecent = false;
};

class DirectoryRegistry {
public:
	// Returns the live handle of key, or null. Caller holds fLock.
	DirHandlePtr LiveLocked(const NodeKey& key)
	{
		auto it = fRecords.find(key);
		if (it == fRecords.end())
			return nullptr;
		// This yields null once the last reference is gone, even while the destructor still runs,
		// so a dying handle is not handed out again.
		DirHandlePtr live = it->second.live.lock();
		if (live)
			TouchLocked(it->second, live);
		return live;
	}

	void TouchLocked(DirectoryRecord& record, const DirHandlePtr& handle)
	{
		if (record.inRecent) {
			// Splicing relinks the element in place: no allocation, no change of the reference
			// count, and record.recent stays valid.
			fRecent.splice(fRecent.begin(), fRecent, record.recent);
			return;
		}
		fRecent.push_front(handle);
		record.recent = fRecent.begin();
		record.inRecent = true;
		size_t capacity = recent_capacity();
		// The tail is the handle unused for longest. With a capacity of 8, adding a ninth evicts
		// one; a limit lowered meanwhile may take several rounds.
		while (fRecent.size() > capacity) {
			DirHandlePtr oldest = fRecent.back();
			fRecent.pop_back();
			auto it = fRecords.find(NodeKey{oldest->device, oldest->node});
			if (it != fRecords.end())
				it->second.inRecent = false;
			// Dropped after the lock is released: the last reference runs
			// the handle's destructor, which takes the lock.
			fEvicted.push_back(std::move(oldest));
		}
	}

	// Takes ownership of pathFd (an O_PATH directory descriptor).
	DirHandlePtr Adopt(int pathFd, dev_t device, ino_t node)
	{
		std::vector<DirHandlePtr> evicted;
		DirHandlePtr result;
		{
			std::lock_guard<std::mutex> guard(fLock);
			NodeKey key{device, node};
			result = LiveLocked(key);
			if (result) {
				// The directory is already open under another descriptor, and this one was handed
				// over to us, so it is surplus.
				close(pathFd);
			} else {
				result = std::make_shared<DirHandle>(pathFd, device, node);
				DirectoryRecord& record = fRecords[key];
				record.live = result;
				TouchLocked(record, result);
				if (fRecords.size() > kRememberedPaths)
					TrimLocked();
			}
			// Carried out of the locked scope, the evicted handles are destroyed when the function
			// returns.
			evicted.swap(fEvicted);
		}
		return result;
	}

	DirHandlePtr Live(const NodeKey& key, std::string* rememberedPath, Birth* birth = nullptr)
	{
		// Locals die in reverse order, so the guard unlocks before evicted lets its handles go.
		// With the two declarations swapped, ~DirHandle would wait for fLock on the thread that
		// holds it.
		std::vector<DirHandlePtr> evicted;
		std::lock_guard<std::mutex> guard(fLock);
		DirHandlePtr live = LiveLocked(key);
		if (!live && rememberedPath != nullptr) {
			auto it = fRecords.find(key);
			if (it != fRecords.end()) {
				*rememberedPath = it->second.path;
				if (birth != nullptr)
					*birth = it->second.birth;
			}
		}
		evicted.swap(fEvicted);
		return live;
	}

	void Remember(const NodeKey& key, const std::string& path, const Birth& birth)
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto it = fRecords.find(key);
		// Without a path the record is of no use, unless a new handle for the same node was
		// adopted while the old one was being destroyed; that one still needs it.
		if (path.empty()) {
			if (it != fRecords.end() && it->second.live.expired())
				fRecords.erase(it);
			return;
		}
		DirectoryRecord& record = fRecords[key];
		record.path = path;
		record.birth = birth;
	}

	// Returns how many handles only the cache held.
	size_t DropRecent()
	{
		std::list<DirHandlePtr> dropped;
		std::lock_guard<std::mutex> guard(fLock);
		// The iterators in the records are about to belong to another list, so no record may go on
		// using its own.
		for (auto& [key, record] : fRecords)
			record.inRecent = false;
		dropped.swap(fRecent);
		size_t alone = 0;
		// A count of 1 means the list held the sole reference, so that handle closes when dropped
		// is destroyed, after the unlock. Handles still held elsewhere stay open and can be found
		// through their weak pointers.
		for (const DirHandlePtr& handle : dropped)
			alone += handle.use_count() == 1;
		return alone;
	}

	void Forget(const NodeKey& key, const std::string& stalePath)
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto it = fRecords.find(key);
		// The lock was free since the caller read the path: another thread may have stored a newer
		// path or opened the directory, and then the record must stay.
		if (it != fRecords.end() && it->second.path == stalePath && it->second.live.expired())
			fRecords.erase(it);
	}

private:
	// Goes from above 16384 records down to 12288, so that the scan does not run for each new
	// directory. Records of live handles are skipped, as losing one would allow a second handle
	// for the same directory.
	void TrimLocked()
	{
		for (auto it = fRecords.begin(); it != fRecords.end() && fRecords.size() > kRememberedPaths * 3 / 4;) {
			if (it->second.live.expired())
				it = fRecords.erase(it);
			else
				++it;
		}
	}

	std::mutex fLock;
	std::unordered_map<NodeKey, DirectoryRecord, NodeKeyHash> fRecords;
	std::list<DirHandlePtr> fRecent;
	std::vector<DirHandlePtr> fEvicted;
};

DirectoryRegistry& registry()
{
	// Never destroyed: handles may be released by other static destructors.
	static DirectoryRegistry* instance = new DirectoryRegistry;
	return *instance;
}

status_t stat_fd(int fd, dev_t* device, ino_t* node, mode_t* mode)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return status_from_errno();
	*device = st.st_dev;
	*node = st.st_ino;
	if (mode != nullptr)
		*mode = st.st_mode;
	return B_OK;
}

// Takes over pathFd whatever the result: it is closed on failure and goes to the registry on
// success, so callers must not close it afterwards.
status_t adopt_path_fd(int pathFd, DirHandlePtr* out)
{
	dev_t device;
	ino_t node;
	mode_t mode;
	status_t status = stat_fd(pathFd, &device, &node, &mode);
	if (status == B_OK && !S_ISDIR(mode))
		status = B_NOT_A_DIRECTORY;
	if (status != B_OK) {
		close(pathFd);
		return status;
	}
	*out = registry().Adopt(pathFd, device, node);
	return B_OK;
}

// The slow way to a path, for a process without /proc: walk up through ".."
// and look for each directory in its parent.
status_t walk_path_for_fd(int fd, std::string* out)
{
	std::vector<std::string> parts;
	// The walk closes each directory as it climbs, so it starts from a descriptor of its own and
	// leaves the caller's open.
	int current = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (current < 0)
		return status_from_errno();
	status_t status = B_OK;
	for (int depth = 0; depth < 4096; depth++) {
		struct stat self, parentStat;
		int parent = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (parent < 0 || fstat(current, &self) != 0 || fstat(parent, &parentStat) != 0) {
			// Taken before close, which may overwrite errno.
			status = status_from_errno();
			if (parent >= 0)
				close(parent);
			break;
		}
		// The root is its own parent, which ends the climb.
		if (self.st_dev == parentStat.st_dev && self.st_ino == parentStat.st_ino) {
			close(parent);
			break;
		}
		// A directory stream takes over its descriptor, so it gets a duplicate; parent itself is
		// still needed for fstatat and as the next step.
		DIR* listing = fdopendir(dup(parent));
		bool found = false;
		while (listing != nullptr) {
			struct dirent* d = readdir(listing);
			if (d == nullptr)
				break;
			if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
				continue;
			struct stat child;
			// d_ino would not do here: for a mount point it can tell the covered directory's
			// inode, while fstatat reports the mounted root that self describes.
			if (fstatat(parent, d->d_name, &child, AT_SYMLINK_NOFOLLOW) == 0
				&& child.st_dev == self.st_dev && child.st_ino == self.st_ino) {
				parts.push_back(d->d_name);
				found = true;
				break;
			}
		}
		if (listing != nullptr)
			closedir(listing);
		close(current);
		current = parent;
		if (!found) {
			status = B_ENTRY_NOT_FOUND;
			break;
		}
	}
	close(current);
	if (status != B_OK)
		return status;
	std::string path;
	// The parts run from leaf to root: "b", "a" becomes "/a/b". No parts at all means the root.
	for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
		path += '/';
		path += *it;
	}
	*out = path.empty() ? "/" : path;
	return B_OK;
}

}  // namespace

// The path and birth time are read through the descriptor, so both must come before close. A
// failed lookup passes an empty path, which lets Remember discard the record.
DirHandle::~DirHandle()
{
	std::string path;
	if (path_for_fd(fd, &path) != B_OK)
		path.clear();
	registry().Remember(NodeKey{device, node}, path, birth_of(fd));
	close(fd);
}

void drop_cached_dir_handles()
{
	registry().DropRecent();
}

size_t release_cached_dir_handles()
{
	return registry().DropRecent();
}

status_t open_dir_handle(int atFd, const char* path, DirHandlePtr* out)
{
	if (path == nullptr || path[0] == '\0')
		return B_ENTRY_NOT_FOUND;
	// O_PATH needs no read permission on the directory itself, and the descriptor serves as a base
	// for *at calls, not for listing.
	int fd = open_retrying([&] { return openat(atFd, path, O_PATH | O_DIRECTORY | O_CLOEXEC); });
	if (fd < 0)
		return status_from_errno();
	return adopt_path_fd(fd, out);
}

// fd stays the caller's: a new handle gets its own descriptor, opened through ".". Asking the
// registry first saves that open when the directory is already held.
status_t dir_handle_for_fd(int fd, DirHandlePtr* out)
{
	dev_t device;
	ino_t node;
	mode_t mode;
	status_t status = stat_fd(fd, &device, &node, &mode);
	if (status != B_OK)
		return status;
	if (!S_ISDIR(mode))
		return B_NOT_A_DIRECTORY;
	DirHandlePtr live = registry().Live(NodeKey{device, node}, nullptr);
	if (live) {
		*out = live;
		return B_OK;
	}
	int pathFd = open_retrying([&] { return openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC); });
	if (pathFd < 0)
		return status_from_errno();
	return adopt_path_fd(pathFd, out);
}

// Tries the live handle, then the remembered path, then the mount points; a directory known to
// none of them is reported as not found.
status_t find_dir_handle(dev_t device, ino_t node, DirHandlePtr* out)
{
	NodeKey key{device, node};
	std::string remembered;
	Birth birth;
	DirHandlePtr live = registry().Live(key, &remembered, &birth);
	if (live) {
		*out = live;
		return B_OK;
	}
	if (!remembered.empty()) {
		int fd = open_retrying(
			[&] { return open(remembered.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
		dev_t foundDevice;
		ino_t foundNode;
		// The path may lead to another directory by now. Even a matching device and inode can
		// belong to a successor that reused the number, hence the birth time.
		if (fd >= 0 && stat_fd(fd, &foundDevice, &foundNode, nullptr) == B_OK
			&& foundDevice == device && foundNode == node && birth.SameAs(birth_of(fd)))
			return adopt_path_fd(fd, out);
		if (fd >= 0)
			close(fd);
		// Something else has that path now; never use it for this node again.
		registry().Forget(key, remembered);
	}
	// The root directory of a mounted volume can always be found.
	for (const MountEntry& mount : read_mount_table()) {
		if (mount.device != device)
			continue;
		int fd = open_retrying(
			[&] { return open(mount.mountPoint.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
		dev_t foundDevice;
		ino_t foundNode;
		// Several mounts can share a device, for instance a bind mount of a subdirectory, so the
		// inode must match too; otherwise the next mount is tried.
		if (fd >= 0 && stat_fd(fd, &foundDevice, &foundNode, nullptr) == B_OK
			&& foundDevice == device && foundNode == node)
			return adopt_path_fd(fd, out);
		if (fd >= 0)
			close(fd);
	}
	return B_ENTRY_NOT_FOUND;
}

status_t path_for_fd(int fd, std::string* out)
{
	// Room for the 14 characters of the prefix, at most 11 of an int and the terminator.
	char link[32];
	snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
	char buffer[PATH_MAX + 1];
	ssize_t length = readlink(link, buffer, PATH_MAX);
	if (length < 0)
		return errno == ENOENT || errno == EACCES ? walk_path_for_fd(fd, out) : status_from_errno();
	// readlink writes no terminator; the buffer has one byte more than it was allowed to fill.
	buffer[length] = '\0';
	if (buffer[0] != '/')
		return B_ENTRY_NOT_FOUND;   // not reachable from our root
	static const char kDeleted[] = " (deleted)";
	size_t suffix = sizeof(kDeleted) - 1;
	// The kernel appends this to the path of a removed directory, but a directory may also really
	// be named so. A link count of 0 tells that it is gone.
	if ((size_t)length > suffix && strcmp(buffer + length - suffix, kDeleted) == 0) {
		struct stat st;
		if (fstat(fd, &st) == 0 && st.st_nlink == 0)
			return B_ENTRY_NOT_FOUND;
	}
	out->assign(buffer, length);
	return B_OK;
}

status_t entry_of_directory(const DirHandlePtr& dir, DirHandlePtr* parent, std::string* name)
{
	DirHandlePtr up;
	status_t status = open_dir_handle(dir->fd, "..", &up);
	if (status != B_OK)
		return status;
	// The root has no entry in a parent, so it is expressed as "." in itself.
	if (up->device == dir->device && up->node == dir->node) {
		*parent = dir;
		name->assign(1, '.');
		return B_OK;
	}
	// The name under which the parent holds this directory: the last part of
	// its path, checked against the node; a scan of the parent otherwise.
	std::string path;
	if (path_for_fd(dir->fd, &path) == B_OK) {
		// "/a/b" gives "b"; "/" gives an empty leaf, which the next test turns away.
		std::string leaf = path.substr(path.rfind('/') + 1);
		struct stat st;
		if (!leaf.empty() && fstatat(up->fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
			&& st.st_dev == dir->device && st.st_ino == dir->node) {
			*parent = up;
			*name = leaf;
			return B_OK;
		}
	}
	// An O_PATH descriptor cannot be listed, so the parent is opened again for reading; closedir
	// then closes that descriptor.
	int listingFd =
		open_retrying([&] { return openat(up->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
	DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
	if (listing == nullptr) {
		if (listingFd >= 0)
			close(listingFd);
		return B_ENTRY_NOT_FOUND;
	}
	status = B_ENTRY_NOT_FOUND;
	while (struct dirent* d = readdir(listing)) {
		if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
			continue;
		struct stat st;
		if (fstatat(up->fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
			&& st.st_dev == dir->device && st.st_ino == dir->node) {
			*parent = up;
			*name = d->d_name;
			status = B_OK;
			break;
		}
	}
	closedir(listing);
	return status;
}

status_t check_leaf(const char* name)
{
	if (name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr)
		return B_BAD_VALUE;
	// A name of exactly B_FILE_NAME_LENGTH characters is refused, as the terminator needs the last
	// place.
	if (strlen(name) >= (size_t)B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	return B_OK;
}

// Splits path into the handle of its directory and a leaf. The leaf need not exist, so a caller
// can name something it is about to create; the directory must. With traverse, each round replaces
// a link by its target until the leaf is no link.
status_t resolve_entry(int atFd, const char* path, bool traverse, DirHandlePtr* dirOut, std::string* leafOut)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string current = path;
	DirHandlePtr base;   // keeps the directory a relative link target starts from
	int baseFd = atFd;
	for (int links = 0;; links++) {
		if (current.empty())
			return B_ENTRY_NOT_FOUND;
		while (current.size() > 1 && current.back() == '/')
			current.pop_back();
		std::string dirPart, leaf;
		size_t slash = current.rfind('/');
		if (current == "/") {
			dirPart.assign(1, '/');
			leaf.assign(1, '.');
		} else if (slash == std::string::npos) {
			dirPart.assign(1, '.');
			leaf = current;
		} else {
			// "/etc" splits into "/" and "etc", "a/b" into "a" and "b".
			dirPart = slash == 0 ? std::string(1, '/') : current.substr(0, slash);
			leaf = current.substr(slash + 1);
		}
		// With base /x, "a/.." opens /x and comes back as "x" in "/", so entries reached by
		// different spellings compare equal.
		if (leaf == "." || leaf == "..") {
			// The path names a directory by itself: find its own entry.
			DirHandlePtr self;
			status_t status = open_dir_handle(baseFd, current.c_str(), &self);
			if (status != B_OK)
				return status;
			return entry_of_directory(self, dirOut, leafOut);
		}
		if (leaf.size() >= (size_t)B_FILE_NAME_LENGTH)
			return B_NAME_TOO_LONG;
		DirHandlePtr dir;
		status_t status = open_dir_handle(baseFd, dirPart.c_str(), &dir);
		if (status != B_OK)
			return status;
		if (traverse) {
			struct stat st;
			if (fstatat(dir->fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
				if (links >= B_MAX_SYMLINKS)
					return B_LINK_LIMIT;
				char target[PATH_MAX + 1];
				ssize_t length = readlinkat(dir->fd, leaf.c_str(), target, PATH_MAX);
				if (length < 0)
					return status_from_errno();
				target[length] = '\0';
				current = target;
				// A relative target counts from the link's own directory. baseFd is only borrowed
				// from the handle, and dir ends with this round, so base must hold on to it. For
				// an absolute target openat ignores baseFd.
				base = dir;
				baseFd = base->fd;
				continue;
			}
		}
		*dirOut = dir;
		*leafOut = leaf;
		return B_OK;
	}
}

void stat_from_statx(const struct statx& sx, struct stat* st)
{
	memset(st, 0, sizeof(*st));
	// statx reports major and minor apart; joined, they compare equal to the st_dev that fstat
	// gives.
	st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
	st->st_ino = sx.stx_ino;
	st->st_mode = sx.stx_mode;
	st->st_nlink = sx.stx_nlink;
	st->st_uid = sx.stx_uid;
	st->st_gid = sx.stx_gid;
	st->st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
	st->st_size = sx.stx_size;
	st->st_blksize = sx.stx_blksize;
	st->st_blocks = sx.stx_blocks;
	st->st_atim.tv_sec = sx.stx_atime.tv_sec;
	st->st_atim.tv_nsec = sx.stx_atime.tv_nsec;
	st->st_mtim.tv_sec = sx.stx_mtime.tv_sec;
	st->st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
	st->st_ctim.tv_sec = sx.stx_ctime.tv_sec;
	st->st_ctim.tv_nsec = sx.stx_ctime.tv_nsec;
}

status_t stat_at(int fd, const char* name, struct stat* st)
{
	struct statx sx;
	// An empty name asks about fd itself, which statx accepts only with AT_EMPTY_PATH.
	int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
	if (statx(fd, name, flags, STATX_BASIC_STATS, &sx) != 0)
		return status_from_errno();
	stat_from_statx(sx, st);
	return B_OK;
}

}  // namespace kit_private
