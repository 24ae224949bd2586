// Something whose node can be stat'ed and whose owner, permissions and
// times can be changed: BEntry and BNode.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <memory>

struct statx;

#include "SupportDefs.h"

struct node_ref;
class BVolume;

namespace kit_private {
struct DirHandle;
typedef std::shared_ptr<DirHandle> DirHandlePtr;

// Where a node is found: its own descriptor (an O_PATH one when isPath), or
// a directory descriptor and a name in it.
struct NodeAddress {
	int fd = -1;
	bool isPath = false;
	int dirFd = -1;
	const char* name = nullptr;
};
}  // namespace kit_private

// The creation time statx reports: the birth time, else the change time.
// Some file systems (overlay, virtiofs) claim a birth time of 0; that is no
// birth time either.
time_t creation_time_of(const struct statx& sx);

class BStatable {
public:
	virtual ~BStatable();

	// A final symbolic link is never followed: a link reports itself.
	virtual status_t GetStat(struct stat* st) const;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	status_t GetNodeRef(node_ref* ref) const;

	status_t GetOwner(uid_t* owner) const;
	status_t SetOwner(uid_t owner);
	status_t GetGroup(gid_t* group) const;
	status_t SetGroup(gid_t group);
	// The permission bits (07777). A symbolic link's cannot be changed on
	// Linux: B_NOT_SUPPORTED.
	status_t GetPermissions(mode_t* permissions) const;
	status_t SetPermissions(mode_t permissions);
	status_t GetSize(off_t* size) const;

	status_t GetModificationTime(time_t* mtime) const;
	status_t SetModificationTime(time_t mtime);
	// The birth time where the file system keeps one (statx), otherwise the
	// time of the last status change.
	status_t GetCreationTime(time_t* ctime) const;
	// Linux offers no way to set a birth time: always B_NOT_SUPPORTED.
	status_t SetCreationTime(time_t ctime);
	status_t GetAccessTime(time_t* atime) const;
	status_t SetAccessTime(time_t atime);

	status_t GetVolume(BVolume* volume) const;

protected:
	virtual status_t _Address(kit_private::NodeAddress* address) const = 0;

private:
	status_t _SetTimes(const struct timespec times[2]);
};
