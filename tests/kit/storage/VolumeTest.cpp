// Volumes from this machine's real mount table.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Directory.h"
#include "Entry.h"
#include "MountTable.h"
#include "Path.h"
#include "Volume.h"
#include "VolumeRoster.h"

namespace {

// Gives -1 when the path cannot be examined, so callers get a value to compare instead of an error
// to handle.
dev_t device_of(const char* path)
{
	struct stat st;
	return stat(path, &st) == 0 ? st.st_dev : (dev_t)-1;
}

}  // namespace

TEST(VolumeTest, BootVolumeHoldsRootAndIsPersistent)
{
	BVolumeRoster roster;
	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	EXPECT_EQ(boot.Device(), device_of("/"));
	EXPECT_TRUE(boot.IsPersistent());
	EXPECT_GT(boot.Capacity(), 0);
	EXPECT_GE(boot.FreeBytes(), 0);
	EXPECT_LE(boot.FreeBytes(), boot.Capacity());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(boot.GetName(name), B_OK);
	// The root volume's name keeps its slash; the other mount points tested below are named
	// without one.
	EXPECT_STREQ(name, "/");

	BDirectory root;
	ASSERT_EQ(boot.GetRootDirectory(&root), B_OK);
	BEntry entry;
	ASSERT_EQ(root.GetEntry(&entry), B_OK);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), "/");

	// The copy must carry the volume's details and not just compare equal, which is why
	// persistence is asked again.
	BVolume copy = boot;
	EXPECT_EQ(copy, boot);
	EXPECT_TRUE(copy.IsPersistent());
}

TEST(VolumeTest, RosterYieldsEachDeviceOnceBootIncluded)
{
	BVolumeRoster roster;
	BVolume volume;
	std::set<dev_t> seen;
	bool bootSeen = false;
	int count = 0;
	while (roster.GetNextVolume(&volume) == B_OK) {
		// Inserting reports false for a device already seen. One device can be mounted in several
		// places, and the roster must still yield it once.
		EXPECT_TRUE(seen.insert(volume.Device()).second) << volume._MountPoint();
		bootSeen |= volume.Device() == device_of("/");
		count++;
	}
	EXPECT_TRUE(bootSeen);
	// The roster stays at its end: asking again fails the same way until it is rewound.
	EXPECT_EQ(roster.GetNextVolume(&volume), B_BAD_VALUE);
	roster.Rewind();
	int again = 0;
	while (roster.GetNextVolume(&volume) == B_OK)
		again++;
	EXPECT_EQ(again, count);
}

TEST(VolumeTest, KernelFileSystemsAreNotPersistent)
{
	for (const char* path : {"/proc", "/sys", "/dev"}) {
		dev_t device = device_of(path);
		// An equal device number means the path is an ordinary directory on the root file system,
		// which would rightly count as persistent.
		if (device == device_of("/"))
			continue;   // not mounted separately here
		BVolume volume(device);
		ASSERT_EQ(volume.InitCheck(), B_OK) << path;
		EXPECT_FALSE(volume.IsPersistent()) << path << " " << volume._FsType();
		char name[B_FILE_NAME_LENGTH];
		ASSERT_EQ(volume.GetName(name), B_OK);
		// The name is the mount point without its leading slash, "proc" for "/proc", so the slash
		// is added back.
		EXPECT_EQ(std::string("/") + name, path);
	}
}

TEST(VolumeTest, EmptyVolume)
{
	BVolume empty;
	EXPECT_NE(empty.InitCheck(), B_OK);
	EXPECT_FALSE(empty.IsPersistent());
	BDirectory dir;
	EXPECT_NE(empty.GetRootDirectory(&dir), B_OK);
	// Sizes report failure as a negative number, so callers must check the sign before doing sums
	// with them.
	EXPECT_LT(empty.Capacity(), 0);
	BVolume unknown((dev_t)0x7ffffff0);
	EXPECT_NE(unknown.InitCheck(), B_OK);
	EXPECT_FALSE(unknown.IsPersistent());
}

TEST(VolumeTest, MountinfoLinesAreParsed)
{
	// The fields between the mount options and the lone "-" vary in number: the first line has
	// none and the second has two, so the type must be looked for behind the dash. A space in a
	// path is written as its octal code \040. The first and third lines share device 254:0, and
	// the third shows only the "/sub" part of it.
	std::string text =
		"28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
		"29 28 0:26 / /mnt/with\\040space ro,nosuid shared:1 master:2 - tmpfs none ro\n"
		"30 28 254:0 /sub /bind rw - ext4 /dev/vda rw\n"
		"garbage line\n"
		"31 28 0:50 / /net rw - nfs4 server:/export rw\n";
	auto mounts = kit_private::parse_mountinfo(text);
	// Five lines give four mounts. The malformed line is skipped without ending the parse, so the
	// nfs4 line behind it gets index 3.
	ASSERT_EQ(mounts.size(), 4u);
	EXPECT_EQ(mounts[1].mountPoint, "/mnt/with space");
	EXPECT_EQ(mounts[1].fsType, "tmpfs");
	EXPECT_EQ(mounts[2].root, "/sub");
	EXPECT_EQ(mounts[3].source, "server:/export");
	EXPECT_EQ(mounts[0].device, makedev(254, 0));
}
