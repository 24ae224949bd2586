/*
 * Turns the kernel's mount list into MountEntry records and finds the mount that a device number
 * belongs to. read_mount_table reads the list afresh on each call and parse_mountinfo splits it
 * into fields, undoing the escapes. find_mount picks the best entry by the listed device numbers
 * and, if none fits, compares the device each mount point itself reports.
 */
#include "MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kit_private {

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& s)
{
	std::string out;
	out.reserve(s.size());
	for (size_t i = 0; i < s.size(); i++) {
		// A first digit of at most 3 keeps the value within a byte: "\040" gives 0 * 64 + 4 * 8 +
		// 0 = 32, a space, and "\377" gives 255. A backslash without three such digits is copied
		// as it is.
		if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3'
			&& s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
			out += (char)((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
			i += 3;
		} else
			out += s[i];
	}
	return out;
}

std::string read_file(const char* path)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::string();
	std::string text;
	char buffer[8192];
	// Files in /proc report no useful size, so the text is read in pieces until read returns 0.
	for (;;) {
		ssize_t n = read(fd, buffer, sizeof(buffer));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		text.append(buffer, n);
	}
	close(fd);
	return text;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(const std::string& text)
{
	std::vector<MountEntry> mounts;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream fields(line);
		std::string id, parent, majmin, root, mountPoint, options;
		if (!(fields >> id >> parent >> majmin >> root >> mountPoint >> options))
			continue;
		std::string field;
		bool separator = false;
		// A varying number of optional fields stands before the lone "-", so the file system type
		// can be found only by looking for that separator.
		while (fields >> field) {
			if (field == "-") {
				separator = true;
				break;
			}
		}
		std::string fsType, source;
		if (!separator || !(fields >> fsType))
			continue;
		// A missing source is accepted and leaves the field empty.
		fields >> source;
		size_t colon = majmin.find(':');
		if (colon == std::string::npos)
			continue;
		char* end = nullptr;
		// strtoul stops at the colon, so "8:1" gives major 8 here and minor 1 from the text after
		// it.
		unsigned long major = strtoul(majmin.c_str(), &end, 10);
		unsigned long minor = strtoul(majmin.c_str() + colon + 1, &end, 10);
		MountEntry entry;
		entry.device = makedev(major, minor);
		// Unescaping has to follow the split into fields; done earlier, a mount point with a space
		// in it would break in two.
		entry.root = unescape(root);
		entry.mountPoint = unescape(mountPoint);
		entry.fsType = unescape(fsType);
		entry.source = unescape(source);
		mounts.push_back(entry);
	}
	return mounts;
}

std::vector<MountEntry> read_mount_table()
{
	return parse_mountinfo(read_file("/proc/self/mountinfo"));
}

// Returns false and leaves out untouched when no mount matches.
bool find_mount(dev_t device, MountEntry* out)
{
	std::vector<MountEntry> mounts = read_mount_table();
	const MountEntry* best = nullptr;
	for (const MountEntry& m : mounts) {
		if (m.device != device)
			continue;
		// One device can be mounted several times. A mount showing only a part of the file system
		// ranks 0, a whole one 1, a whole one at "/" 2; the strict comparison below keeps the
		// first among equals.
		int rank = m.root != "/" ? 0 : m.mountPoint == "/" ? 2 : 1;
		int bestRank = best == nullptr ? -1 : best->root != "/" ? 0 : best->mountPoint == "/" ? 2 : 1;
		if (rank > bestRank)
			best = &m;
	}
	if (best != nullptr) {
		*out = *best;
		return true;
	}
	// Some file systems (btrfs subvolumes) give their files another device
	// number than the table shows; ask the mount points themselves, without
	// triggering an automount.
	for (const MountEntry& m : mounts) {
		struct statx sx;
		if (statx(AT_FDCWD, m.mountPoint.c_str(), AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW,
				STATX_INO, &sx) == 0
			&& makedev(sx.stx_dev_major, sx.stx_dev_minor) == device) {
			*out = m;
			return true;
		}
	}
	return false;
}

}  // namespace kit_private
