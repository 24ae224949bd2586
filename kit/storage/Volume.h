// A mounted volume, found through the mount table. Copyable.
//
// The name is the last component of the mount point ("/" for the root).
// A volume is persistent when it is real storage: a block device or a
// network disk. Kernel and memory file systems (proc, sysfs, cgroup, tmpfs,
// devtmpfs, ...), read-only images (squashfs) and an overlay are not; the
// boot volume (the one that holds "/") always is, since a container's root
// is an overlay. An empty BVolume is not persistent and fails InitCheck.
#pragma once

#include <string>

#include <sys/types.h>

#include "SupportDefs.h"

class BDirectory;

class BVolume {
public:
	BVolume();
	explicit BVolume(dev_t device);
	BVolume(const BVolume& other);
	~BVolume();

	BVolume& operator=(const BVolume& other);
	bool operator==(const BVolume& other) const;
	bool operator!=(const BVolume& other) const { return !(*this == other); }

	status_t InitCheck() const;
	status_t SetTo(dev_t device);
	void Unset();

	dev_t Device() const;
	// The mount point.
	status_t GetRootDirectory(BDirectory* directory) const;
	off_t Capacity() const;
	off_t FreeBytes() const;      // what an unprivileged user may still write
	// name holds B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;

	bool IsPersistent() const;
	bool IsReadOnly() const;
	bool IsRemovable() const;
	bool IsShared() const;        // a network disk
	bool KnowsAttr() const;
	bool KnowsMime() const;
	bool KnowsQuery() const;

	// Kit-internal: the mount point and the file system type.
	const std::string& _MountPoint() const { return fMountPoint; }
	const std::string& _FsType() const { return fFsType; }

private:
	dev_t fDevice;
	status_t fInit;
	std::string fMountPoint;
	std::string fFsType;
	std::string fSource;
	bool fBoot;
};
