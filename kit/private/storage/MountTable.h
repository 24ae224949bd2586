// Kit-internal: the mount table of the calling process, read from
// /proc/self/mountinfo.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace kit_private {

struct MountEntry {
	dev_t device;              // as stat reports it for files on the volume
	std::string root;          // the directory of the file system mounted there ("/": all of it)
	std::string mountPoint;    // unescaped
	std::string fsType;
	std::string source;        // "/dev/vda1", "server:/export", "tmpfs", ...
};

// Every mount, in the table's order. Empty when the table cannot be read.
std::vector<MountEntry> read_mount_table();

// The mount that stands for device: of the mounts that show the whole file
// system, "/" if it is one of them, else the first; a bind mount of a part
// only when there is nothing else. false when none.
bool find_mount(dev_t device, MountEntry* out);

// Parses mountinfo text (one mount per line); exposed for tests.
std::vector<MountEntry> parse_mountinfo(const std::string& text);

}  // namespace kit_private
