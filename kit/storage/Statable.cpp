/*
 * Reads and changes a node's status through whatever address _Address supplies: an open
 * descriptor, an O_PATH descriptor, or a name in a directory. The system calls are then picked to
 * suit that kind of address. Most getters go through the virtual GetStat, so an override of it
 * changes their answers too, while GetCreationTime asks statx itself. Nothing is cached here, so
 * two getters in a row may see different states of the node.
 */
#include "Statable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "DirectoryRegistry.h"
#include "Node.h"
#include "Volume.h"

using kit_private::NodeAddress;

namespace {

// The path that reaches an O_PATH descriptor's node itself, for the calls
// that take no descriptor of that kind.
struct FdPath {
	// The longest text is 14 characters of prefix, 10 digits and the terminator, 25 bytes in all,
	// so 32 are enough.
	explicit FdPath(int fd) { snprintf(text, sizeof(text), "/proc/self/fd/%d", fd); }
	char text[32];
};

status_t statx_address(const NodeAddress& a, unsigned int mask, struct statx* sx)
{
	int result;
	// The empty name with AT_EMPTY_PATH makes statx report on the descriptor itself, which works
	// for O_PATH descriptors too.
	if (a.fd >= 0)
		result = statx(a.fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, mask, sx);
	else
		result = statx(a.dirFd, a.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, sx);
	return result == 0 ? B_OK : status_from_errno();
}

}  // namespace

BStatable::~BStatable() {}

status_t BStatable::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	NodeAddress a;
	status_t status = _Address(&a);
	if (status != B_OK)
		return status;
	struct statx sx;
	status = statx_address(a, STATX_BASIC_STATS, &sx);
	if (status == B_OK)
		kit_private::stat_from_statx(sx, st);
	return status;
}

bool BStatable::IsFile() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BStatable::IsDirectory() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BStatable::IsSymLink() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

namespace {

// One value out of the node's status; the output is untouched on failure.
template <typename T, typename Pick>
status_t read_stat(const BStatable& node, T* out, Pick pick)
{
	if (out == nullptr)
		return B_BAD_VALUE;
	struct stat st;
	status_t status = node.GetStat(&st);
	if (status == B_OK)
		*out = pick(st);
	return status;
}

}  // namespace

status_t BStatable::GetNodeRef(node_ref* ref) const
{
	return read_stat(*this, ref, [](const struct stat& st) { return node_ref(st.st_dev, st.st_ino); });
}

status_t BStatable::GetOwner(uid_t* owner) const
{
	return read_stat(*this, owner, [](const struct stat& st) { return st.st_uid; });
}

status_t BStatable::GetGroup(gid_t* group) const
{
	return read_stat(*this, group, [](const struct stat& st) { return st.st_gid; });
}

status_t BStatable::GetPermissions(mode_t* permissions) const
{
	// Masks off the file type: a mode of 0100644 gives 0644.
	return read_stat(*this, permissions, [](const struct stat& st) { return st.st_mode & 07777; });
}

status_t BStatable::GetSize(off_t* size) const
{
	return read_stat(*this, size, [](const struct stat& st) { return st.st_size; });
}

status_t BStatable::GetModificationTime(time_t* mtime) const
{
	return read_stat(*this, mtime, [](const struct stat& st) { return st.st_mtime; });
}

status_t BStatable::GetAccessTime(time_t* atime) const
{
	return read_stat(*this, atime, [](const struct stat& st) { return st.st_atime; });
}

status_t BStatable::GetCreationTime(time_t* ctime) const
{
	// Does not use GetStat, because struct stat has no field for a birth time.
	if (ctime == nullptr)
		return B_BAD_VALUE;
	NodeAddress a;
	status_t status = _Address(&a);
	if (status != B_OK)
		return status;
	struct statx sx;
	// Both times are requested, since creation_time_of falls back on the change time.
	status = statx_address(a, STATX_BTIME | STATX_CTIME, &sx);
	if (status != B_OK)
		return status;
	*ctime = creation_time_of(sx);
	return B_OK;
}

time_t creation_time_of(const struct statx& sx)
{
	// The mask bit tells whether the file system filled in the field at all. Seconds and
	// nanoseconds must both be 0 to be discarded, so a birth time of 0 s and 5 ns still counts.
	bool hasBirth = (sx.stx_mask & STATX_BTIME) != 0
		&& (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0);
	return hasBirth ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
}

status_t BStatable::SetCreationTime(time_t)
{
	return B_NOT_SUPPORTED;
}

// An id of -1 leaves that id as it is, which lets SetOwner and SetGroup share this call without
// reading the other id first.
static status_t set_owner(const NodeAddress& a, uid_t uid, gid_t gid)
{
	int result;
	if (a.fd >= 0)
		result = fchownat(a.fd, "", uid, gid, AT_EMPTY_PATH);
	else
		result = fchownat(a.dirFd, a.name, uid, gid, AT_SYMLINK_NOFOLLOW);
	return result == 0 ? B_OK : status_from_errno();
}

status_t BStatable::SetOwner(uid_t owner)
{
	NodeAddress a;
	status_t status = _Address(&a);
	return status == B_OK ? set_owner(a, owner, (gid_t)-1) : status;
}

status_t BStatable::SetGroup(gid_t group)
{
	NodeAddress a;
	status_t status = _Address(&a);
	return status == B_OK ? set_owner(a, (uid_t)-1, group) : status;
}

status_t BStatable::SetPermissions(mode_t permissions)
{
	NodeAddress a;
	status_t status = _Address(&a);
	if (status != B_OK)
		return status;
	permissions &= 07777;
	int result;
	// fchmod refuses an O_PATH descriptor with EBADF, so that kind goes through its /proc path
	// below.
	if (a.fd >= 0 && !a.isPath)
		result = fchmod(a.fd, permissions);
	else if (a.fd >= 0) {
		// The link is turned down here, before chmod is given the descriptor's path.
		if (IsSymLink())
			return B_NOT_SUPPORTED;
		result = chmod(FdPath(a.fd).text, permissions);
	} else
		result = fchmodat(a.dirFd, a.name, permissions, AT_SYMLINK_NOFOLLOW);
	if (result != 0)
		return errno == EOPNOTSUPP ? B_NOT_SUPPORTED : status_from_errno();
	return B_OK;
}

// times[0] is the access time and times[1] the modification time, as utimensat expects. As in
// SetPermissions, an O_PATH descriptor needs its /proc path because futimens does not accept it.
status_t BStatable::_SetTimes(const struct timespec times[2])
{
	NodeAddress a;
	status_t status = _Address(&a);
	if (status != B_OK)
		return status;
	int result;
	if (a.fd >= 0 && !a.isPath)
		result = futimens(a.fd, times);
	else if (a.fd >= 0)
		// The descriptor's path lands on the node itself, a link included.
		result = utimensat(AT_FDCWD, FdPath(a.fd).text, times, 0);
	else
		result = utimensat(a.dirFd, a.name, times, AT_SYMLINK_NOFOLLOW);
	return result == 0 ? B_OK : status_from_errno();
}

status_t BStatable::SetModificationTime(time_t mtime)
{
	// UTIME_OMIT keeps the access time untouched. The new time has whole seconds only, so any
	// earlier fraction is lost.
	struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
	return _SetTimes(times);
}

status_t BStatable::SetAccessTime(time_t atime)
{
	struct timespec times[2] = {{atime, 0}, {0, UTIME_OMIT}};
	return _SetTimes(times);
}

status_t BStatable::GetVolume(BVolume* volume) const
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	struct stat st;
	status_t status = GetStat(&st);
	return status == B_OK ? volume->SetTo(st.st_dev) : status;
}
