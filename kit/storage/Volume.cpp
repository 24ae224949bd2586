/*
 * Turns a device number into a copy of its mount table entry and answers questions about the
 * volume from it. SetTo fills in the mount point, type, source and boot flag together; until it
 * succeeds, the size queries return an error and the Is and Knows queries return false. Capacity,
 * free space and the read-only flag are asked of the system at each call, so they follow later
 * changes, while the saved fields stay as they were until the next SetTo.
 */
#include "Volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Directory.h"
#include "MountTable.h"
#include "StorageDefs.h"

namespace {

// The list must end with nullptr, the only thing that stops the loop.
bool is_one_of(const std::string& type, const char* const* list)
{
	for (; *list != nullptr; list++) {
		if (type == *list)
			return true;
	}
	return false;
}

// Kernel, memory and image file systems: no volume button for these.
const char* const kVirtualTypes[] = {"proc", "sysfs", "cgroup", "cgroup2", "tmpfs", "devtmpfs",
	"devpts", "mqueue", "debugfs", "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl",
	"hugetlbfs", "autofs", "binfmt_misc", "efivarfs", "ramfs", "rpc_pipefs", "nsfs", "selinuxfs",
	"nfsd", "overlay", "aufs", "squashfs", "fuse.portal", "fuse.gvfsd-fuse", "fuse.lxcfs",
	"fuse.snapfuse", "fuse.xdg-document-portal", nullptr};
const char* const kNetworkTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ceph", "glusterfs",
	"afs", "9p", "virtiofs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.davfs2", "davfs",
	nullptr};
const char* const kDiskTypes[] = {"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "msdos", "exfat",
	"ntfs", "ntfs3", "fuseblk", "f2fs", "jfs", "reiserfs", "hfs", "hfsplus", "zfs", "bcachefs",
	"iso9660", "udf", "nilfs2", nullptr};

// A file that is missing, unreadable or empty counts as false, the same as a '0'.
bool read_flag(const char* path)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	char c = '0';
	bool ok = read(fd, &c, 1) == 1;
	close(fd);
	return ok && c == '1';
}

}  // namespace

BVolume::BVolume() : fDevice(-1), fInit(B_NO_INIT), fBoot(false) {}

BVolume::BVolume(dev_t device) : BVolume()
{
	SetTo(device);
}

BVolume::BVolume(const BVolume& other) = default;

BVolume::~BVolume() {}

BVolume& BVolume::operator=(const BVolume& other) = default;

bool BVolume::operator==(const BVolume& other) const
{
	// Two volumes that are not set up are equal whatever their error codes; one that is set up
	// never equals one that is not.
	if (fInit != B_OK || other.fInit != B_OK)
		return fInit != B_OK && other.fInit != B_OK;
	return fDevice == other.fDevice;
}

status_t BVolume::InitCheck() const
{
	return fInit;
}

status_t BVolume::SetTo(dev_t device)
{
	Unset();
	kit_private::MountEntry mount;
	if (!kit_private::find_mount(device, &mount))
		return fInit = B_BAD_VALUE;
	fDevice = device;
	fMountPoint = mount.mountPoint;
	fFsType = mount.fsType;
	fSource = mount.source;
	struct stat root;
	fBoot = stat("/", &root) == 0 && root.st_dev == device;
	return fInit = B_OK;
}

void BVolume::Unset()
{
	fDevice = -1;
	fInit = B_NO_INIT;
	fMountPoint.clear();
	fFsType.clear();
	fSource.clear();
	fBoot = false;
}

dev_t BVolume::Device() const
{
	return fDevice;
}

status_t BVolume::GetRootDirectory(BDirectory* directory) const
{
	if (directory == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	return directory->SetTo(fMountPoint.c_str());
}

// Errors come back in the same value as the size, so callers must test for a negative result.
off_t BVolume::Capacity() const
{
	if (fInit != B_OK)
		return fInit;
	struct statvfs vfs;
	if (statvfs(fMountPoint.c_str(), &vfs) != 0)
		return status_from_errno();
	// Both factors are widened first so that the product is computed as off_t.
	return (off_t)vfs.f_blocks * (off_t)vfs.f_frsize;
}

off_t BVolume::FreeBytes() const
{
	if (fInit != B_OK)
		return fInit;
	struct statvfs vfs;
	if (statvfs(fMountPoint.c_str(), &vfs) != 0)
		return status_from_errno();
	// f_bavail leaves out the blocks reserved for root, which f_bfree would include.
	return (off_t)vfs.f_bavail * (off_t)vfs.f_frsize;
}

status_t BVolume::GetName(char* name) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK) {
		name[0] = '\0';
		return fInit;
	}
	// For "/mnt/data" the last slash is at 4, so the name starts at 5 and is "data". The root is
	// handled apart because the same cut would leave it empty.
	std::string leaf = fMountPoint == "/" ? "/" : fMountPoint.substr(fMountPoint.rfind('/') + 1);
	snprintf(name, B_FILE_NAME_LENGTH, "%s", leaf.c_str());
	return B_OK;
}

bool BVolume::IsPersistent() const
{
	if (fInit != B_OK)
		return false;
	// The order matters: "fuse.sshfs" has to be found among the network types before the "fuse."
	// prefix below rules it out. The boot flag comes first so that an overlay root still counts.
	if (fBoot || is_one_of(fFsType, kNetworkTypes) || is_one_of(fFsType, kDiskTypes))
		return true;
	if (is_one_of(fFsType, kVirtualTypes) || fFsType.compare(0, 5, "fuse.") == 0)
		return false;
	// A type in none of the lists is judged by its source: a path under /dev/ means a block
	// device.
	return fSource.compare(0, 5, "/dev/") == 0;
}

bool BVolume::IsReadOnly() const
{
	struct statvfs vfs;
	return fInit == B_OK && statvfs(fMountPoint.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

bool BVolume::IsRemovable() const
{
	if (fInit != B_OK)
		return false;
	char path[96];
	snprintf(path, sizeof(path), "/sys/dev/block/%u:%u/removable", major(fDevice), minor(fDevice));
	// A whole disk has this file in its own directory. A partition's directory lies inside its
	// disk's, so ".." from there reaches the disk.
	if (access(path, F_OK) == 0)
		return read_flag(path);
	// A partition: the flag is its disk's.
	snprintf(path, sizeof(path), "/sys/dev/block/%u:%u/../removable", major(fDevice), minor(fDevice));
	return read_flag(path);
}

bool BVolume::IsShared() const
{
	return fInit == B_OK && is_one_of(fFsType, kNetworkTypes);
}

bool BVolume::KnowsAttr() const
{
	if (fInit != B_OK)
		return false;
	char value;
	// Any error but ENOTSUP counts as support; ENODATA, for one, says only that this attribute is
	// not set.
	return getxattr(fMountPoint.c_str(), "user.vanto.probe", &value, 1) >= 0 || errno != ENOTSUP;
}

bool BVolume::KnowsMime() const
{
	return KnowsAttr();
}

bool BVolume::KnowsQuery() const
{
	return false;
}
