// Kit-internal: directory handles and the registry that turns the bare
// numbers of an entry_ref or node_ref back into a directory.
//
// Every directory the kit opens, lists or watches gets a DirHandle: an
// O_PATH descriptor of the directory with its device and node. Entries name
// their directory by handle, so a rename of a parent never moves an entry.
// The registry maps (device, node) to the live handle, keeps the most
// recently used handles open in a cache sized to the process's descriptor
// limit (an eighth of it, at most 128), and remembers the last
// known path of handles it had to close. A remembered path is only used
// after its device and node have been checked again, so a directory that was
// renamed or replaced never lets a ref land on whatever now has its old path.
#pragma once

#include <cerrno>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "SupportDefs.h"

struct statx;

namespace kit_private {

struct DirHandle {
	DirHandle(int fd, dev_t device, ino_t node) : fd(fd), device(device), node(node) {}
	~DirHandle();
	DirHandle(const DirHandle&) = delete;
	DirHandle& operator=(const DirHandle&) = delete;

	const int fd;           // O_PATH | O_DIRECTORY
	const dev_t device;
	const ino_t node;
};

typedef std::shared_ptr<DirHandle> DirHandlePtr;

// Opens the directory at path (relative to atFd) and registers it. Follows
// links, as opening a path does.
status_t open_dir_handle(int atFd, const char* path, DirHandlePtr* out);

// Registers an open directory descriptor (any open mode); the descriptor
// stays the caller's.
status_t dir_handle_for_fd(int fd, DirHandlePtr* out);

// The handle of a directory node: a live one, a reopened remembered path
// that still holds that node, or the root of a mounted volume.
// B_ENTRY_NOT_FOUND when the node cannot be placed.
status_t find_dir_handle(dev_t device, ino_t node, DirHandlePtr* out);

// The path an open descriptor stands for now. B_ENTRY_NOT_FOUND when the
// node has been removed.
status_t path_for_fd(int fd, std::string* out);

// The entry of a directory: its parent's handle and its name. The root of
// the whole file system is its own parent, with the name ".".
status_t entry_of_directory(const DirHandlePtr& dir, DirHandlePtr* parent, std::string* name);

// Splits path (relative to atFd) into the handle of its directory and a leaf
// name. The leaf need not exist. With traverse, a final symbolic link is
// followed (up to B_MAX_SYMLINKS times).
status_t resolve_entry(int atFd, const char* path, bool traverse, DirHandlePtr* dir, std::string* leaf);

// Whether name is a usable leaf name: not empty, no '/', shorter than
// B_FILE_NAME_LENGTH.
status_t check_leaf(const char* name);

// statx of (fd, name) without following a final link; name "" means fd
// itself.
status_t stat_at(int fd, const char* name, struct stat* st);

// Converts a statx result into struct stat.
void stat_from_statx(const struct statx& sx, struct stat* st);

// For tests: lets go of the handles kept open for reuse, as the cache does
// with its oldest ones; handles still in use stay.
void drop_cached_dir_handles();

// Lets go of the cached handles; returns how many were held by the cache
// alone (and so closed).
size_t release_cached_dir_handles();

// open() is a call that returns a descriptor, or -1 with errno set. When the
// process or the system has no descriptor left (EMFILE, ENFILE), the cache
// gives its handles back and the call is tried once more.
template <typename Open>
int open_retrying(Open open)
{
	int fd = open();
	if (fd < 0 && (errno == EMFILE || errno == ENFILE) && release_cached_dir_handles() > 0)
		fd = open();
	return fd;
}

// A device number made from the 32 bits node-monitor notices carry.
inline dev_t device_from_int32(int32 device) { return (dev_t)(uint32)device; }

}  // namespace kit_private
